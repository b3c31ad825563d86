#pragma once
// Whether the process's ANSI code page is a double-byte one. Decided once,
// when the module is loaded, before its load notification; read-only after.

// Asks the system about the ANSI code page: true when its characters may
// take more than one byte, false otherwise (and when the system cannot say).
bool DetectDoubleByteMode();

// Returns the mode decided at load: true in double-byte mode.
bool IsDoubleByteMode();
