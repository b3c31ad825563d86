/*
 * Converts between the ANSI code page, UTF-8 and UTF-16, and cuts ANSI text to a fixed room. UTF-8
 * and ANSI are converted by way of UTF-16, and a conversion that yields nothing gives an empty
 * string.
 */
#include "wide_text.h"

#include <windows.h>

#include <string.h>

std::wstring WideFromAnsi(const char* text) {
  if (text == 0 || text[0] == 0) return std::wstring();
  int length = static_cast<int>(strlen(text));
  // The first call only measures. Since the length is passed explicitly, no terminator is counted
  // or written into the string.
  int units = MultiByteToWideChar(CP_ACP, 0, text, length, 0, 0);
  std::wstring wide(units, L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], units);
  return wide;
}

std::string AnsiFromWide(const wchar_t* text, int length) {
  if (text == 0) return std::string();
  if (length < 0) length = static_cast<int>(wcslen(text));
  if (length == 0) return std::string();
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, 0, 0, 0, 0);
  std::string ansi(bytes, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text, length, &ansi[0], bytes, 0, 0);
  return ansi;
}

std::string Utf8FromAnsi(const char* text) {
  std::wstring wide = WideFromAnsi(text);
  if (wide.empty()) return std::string();
  int length = static_cast<int>(wide.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, 0, 0, 0, 0);
  std::string utf8(bytes, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &utf8[0], bytes, 0, 0);
  return utf8;
}

std::string AnsiFromUtf8(const char* text, int length) {
  if (text == 0) return std::string();
  if (length < 0) length = static_cast<int>(strlen(text));
  if (length == 0) return std::string();
  int units = MultiByteToWideChar(CP_UTF8, 0, text, length, 0, 0);
  std::wstring wide(units, L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text, length, &wide[0], units);
  // When the conversion produced no units, the length is 0 and not negative, so AnsiFromWide
  // returns an empty text without looking for a terminator.
  return AnsiFromWide(wide.data(), units);
}

size_t FittingLength(const std::string& text, size_t room) {
  if (text.size() <= room) return text.size();
  // The scan runs from the start because a trail byte cannot be told from a single-byte character
  // on its own. One single-byte and two double-byte characters in a room of 4 give lengths 1 and
  // 3; the next step would reach 5, so 3 is returned.
  size_t length = 0;
  while (length < text.size()) {
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[length])) ? 2 : 1;
    if (length + step > room) break;
    length += step;
  }
  return length;
}

void CopyFitting(char* destination, size_t room, const std::string& text) {
  if (room == 0) return;
  // One byte is reserved for the terminator, so a room of 1 yields an empty string and a room of 0
  // is not written at all.
  size_t length = FittingLength(text, room - 1);
  memcpy(destination, text.data(), length);
  destination[length] = 0;
}
