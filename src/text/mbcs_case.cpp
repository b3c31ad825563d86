/*
 * Walks a text once and changes case in place, carrying a single flag from each lead byte to the
 * byte after it. The upper-case wrapper bounds that walk with the text's own length.
 */
#include "text/mbcs_case.h"

#include <ctype.h>
#include <string.h>
#include <windows.h>

int MbcsConvertCase(char* text, int32_t maximum, uint8_t mode) {
  if (text[0] == 0) return 0;
  int32_t walked = 0;
  bool afterLeadByte = false;
  while (walked < maximum && text[walked] != 0) {
    // The unsigned value keeps bytes from 0x80 up within the range that islower and toupper
    // accept.
    unsigned char byte = static_cast<unsigned char>(text[walked]);
    if (afterLeadByte) {
      afterLeadByte = false;  // a trail byte stays as it is, whatever its value
    } else if (IsDBCSLeadByte(byte)) {
      afterLeadByte = true;
    } else if ((mode & kMbcsToUpper) && islower(byte)) {
      text[walked] = static_cast<char>(toupper(byte));
    } else if ((mode & kMbcsToLower) && isupper(byte)) {
      text[walked] = static_cast<char>(tolower(byte));
    }
    ++walked;
  }
  return walked;
}

char* MbcsUpper(char* text) {
  MbcsConvertCase(text, static_cast<int32_t>(strlen(text)), kMbcsToUpper);
  return text;
}
