#include "text/trail_bytes.h"

#include <windows.h>

namespace {

struct ByteRange {
  unsigned char first;
  unsigned char last;
};

struct TrailBytes {
  ByteRange ranges[3];
};

// The trail bytes of the double-byte ANSI code pages. Any other double-byte
// code page gets the ranges that most of them share. No byte below 0x40
// ever trails, so ";", "," and blanks always stand for themselves.
TrailBytes TrailBytesOf(UINT codePage) {
  switch (codePage) {
    case 932:
      return {{{0x40, 0x7E}, {0x80, 0xFC}, {0, 0}}};
    case 949:
      return {{{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}};
    case 950:
      return {{{0x40, 0x7E}, {0xA1, 0xFE}, {0, 0}}};
    default:
      return {{{0x40, 0x7E}, {0x80, 0xFE}, {0, 0}}};
  }
}

// The initialiser runs in the module's start-up code, before DllMain.
const TrailBytes trailBytes = TrailBytesOf(GetACP());

}  // namespace

bool IsTrailByte(unsigned char byte) {
  for (const ByteRange& range : trailBytes.ranges) {
    if (range.first != 0 && byte >= range.first && byte <= range.last) return true;
  }
  return false;
}
