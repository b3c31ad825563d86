#pragma once
// Texts between the host and ODBC: the host speaks the process's ANSI code
// page, the driver talks to ODBC in UTF-16 (the functions whose names end
// in W), so that no character is lost on the way.

#include <stddef.h>

#include <string>

// The UTF-16 form of an ANSI text; "" for a pointer of 0.
std::wstring WideFromAnsi(const char* text);

// The ANSI form of `length` UTF-16 units (or up to the terminator when
// `length` is negative). Characters the code page lacks become '?'.
std::string AnsiFromWide(const wchar_t* text, int length);

// The length of the longest start of `text` that fits in `room` bytes
// without splitting a double-byte character.
size_t FittingLength(const std::string& text, size_t room);

// Copies `text` into `destination` of `room` bytes (terminator included),
// cut at a character boundary.
void CopyFitting(char* destination, size_t room, const std::string& text);
