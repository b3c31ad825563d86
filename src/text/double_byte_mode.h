#pragma once
// Whether the process's ANSI code page is a double-byte one. Decided once,
// when the module is loaded, before its load notification; read-only after.

// Asks the system about the ANSI code page: 1 when its characters may take
// more than one byte, 0 otherwise (and when the system cannot say).
int DetectDoubleByteMode();

// Returns the mode decided at load: 1 in double-byte mode, 0 otherwise.
int IsDoubleByteMode();
