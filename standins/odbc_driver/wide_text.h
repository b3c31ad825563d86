#pragma once
// Texts between the host and ODBC. The host speaks the process's ANSI code
// page. Statement texts, names and diagnostics go through ODBC's plain
// functions as UTF-8, the SQLite driver's own form, which unixODBC passes
// through unchanged (its conversion of the W functions' UTF-16 follows the
// process's Unix locale, ASCII under Wine's usual set-up, and would lose
// every other character). Values go as UTF-16 (SQL_C_WCHAR), which the
// SQLite driver converts itself.

#include <stddef.h>

#include <string>

// The UTF-16 form of an ANSI text; "" for a pointer of 0.
std::wstring WideFromAnsi(const char* text);

// The ANSI form of `length` UTF-16 units (or up to the terminator when
// `length` is negative). Characters the code page lacks become '?'.
std::string AnsiFromWide(const wchar_t* text, int length);

// The UTF-8 form of an ANSI text; "" for a pointer of 0.
std::string Utf8FromAnsi(const char* text);

// The ANSI form of `length` bytes of UTF-8 (or up to the terminator when
// `length` is negative).
std::string AnsiFromUtf8(const char* text, int length);

// The length of the longest start of `text` that fits in `room` bytes
// without splitting a double-byte character.
size_t FittingLength(const std::string& text, size_t room);

// Copies `text` into `destination` of `room` bytes (terminator included),
// cut at a character boundary.
void CopyFitting(char* destination, size_t room, const std::string& text);
