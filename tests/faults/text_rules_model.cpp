#include "faults/text_rules_model.h"

#include <windows.h>

bool IsLead(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

size_t CharBytes(const std::string& text, size_t at, bool doubleByte) {
  return doubleByte && IsLead(text[at]) && at + 1 < text.size() ? 2 : 1;
}

std::string UpperCased(std::string text, bool doubleByte) {
  if (doubleByte) {
    // The C runtime's case rules in its "C" locale, the module setting none.
    bool afterLead = false;
    for (char& c : text) {
      unsigned char byte = static_cast<unsigned char>(c);
      // A second byte may look like a letter: in 0x81 0x61 the 0x61 stays as it is.
      if (afterLead) {
        afterLead = false;
      } else if (IsLead(byte)) {
        afterLead = true;
      } else if (byte >= 'a' && byte <= 'z') {
        c = static_cast<char>(byte - 'a' + 'A');
      }
    }
    return text;
  }
  for (char& c : text) CharUpperBuffA(&c, 1);
  return text;
}

namespace {

// The name that a message gives: whole characters of it, at most `room`
// bytes, where a lead byte takes two when a byte other than NUL follows it
// (`after` behind the text); an empty name is shown as "".
std::string ShownName(const std::string& name, size_t room, char after, bool doubleByte) {
  auto byteAt = [&](size_t i) { return i < name.size() ? name[i] : after; };
  size_t length = 0;
  while (length < name.size()) {
    size_t bytes = doubleByte && IsLead(name[length]) && byteAt(length + 1) != 0 ? 2 : 1;
    if (length + bytes > room) break;
    length += bytes;
  }
  return length == 0 ? "\"\"" : name.substr(0, length);
}

}  // namespace

Binding ModelBinding(const std::string& source, bool terminated, bool doubleByte, char after,
                     const char* boundName) {
  Binding b;
  // Named when no driver answers: the real DBMS name, or else the DBMS name
  // as given.
  std::string name = ShownName(source, terminated ? 254 : source.size(), terminated ? 0 : after,
                               doubleByte);
  bool otherDriver = false;
  b.takenText = source;
  if (terminated && !source.empty()) {
    size_t blank = std::string::npos;
    for (size_t at = 0; at < source.size(); at += CharBytes(source, at, doubleByte)) {
      if (source[at] == ' ' && CharBytes(source, at, doubleByte) == 1) {
        blank = at;
        break;
      }
    }
    if (blank != std::string::npos) {
      size_t start = blank;
      while (start < source.size() && source[start] == ' ') ++start;
      if (start < source.size()) {
        b.nameTaken = true;
        b.realStart = start;
        std::string real = UpperCased(source.substr(start), doubleByte);
        b.takenText = source.substr(0, start) + real;
        bool refused = false;
        for (size_t at = 0; at < real.size(); at += CharBytes(real, at, doubleByte)) {
          if (real.compare(at, 5, "TRACE") == 0) refused = true;
        }
        name = ShownName(real, 254, 0, doubleByte);
        if (!refused) {
          b.bound = real.compare(0, 3, "SAM") == 0;  // the sample driver's module
          otherDriver = boundName != nullptr && !b.bound;
        }
      }
    }
  }
  if (!b.bound) {
    std::string message =
        otherDriver ? "DBMS " + name + " cannot replace DBMS " + boundName +
                          " before the database interface is shut down."
                    : "DBMS " + name + " is not supported in your current installation.";
    // The error text holds 254 bytes and its terminator; a cut never leaves
    // a lone lead byte at the end.
    if (message.size() > 254) {
      message.resize(254);
      size_t at = 0;
      while (at + CharBytes(message, at, doubleByte) < message.size())
        at += CharBytes(message, at, doubleByte);
      if (doubleByte && IsLead(message[at]) && at + 1 == message.size()) message.resize(at);
    }
    b.message = message;
  }
  return b;
}
