#pragma once
// Which bytes the process's ANSI code page takes as the second byte of a
// double-byte character. Decided once, when the module is loaded, with the
// double-byte mode; read-only after.

// Returns true when `byte` may follow a lead byte in a double-byte
// character of the ANSI code page. Meaningful in double-byte mode only.
bool IsTrailByte(unsigned char byte);
