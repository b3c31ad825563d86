#pragma once
// How the module treats the host's texts, as the bad-input test predicts it:
// characters in double-byte mode, the upper-casing of the driver part of a
// DBMS name, and what a connection's first request makes of that name.

#include <stddef.h>

#include <string>

// Whether `byte` opens a double-byte character in the ANSI code page.
bool IsLead(unsigned char byte);

// The bytes of the character at `at`: in double-byte mode a lead byte with a
// byte after it takes two, every other byte one.
size_t CharBytes(const std::string& text, size_t at, bool doubleByte);

// The text upper-cased as the module does it: the system's conversion byte by
// byte, or in double-byte mode the letters a to z outside double-byte
// characters.
std::string UpperCased(std::string text, bool doubleByte);

// What the module makes of a connection's DBMS name on its first request,
// or of a later connect's on a connection bound to the sample driver.
struct Binding {
  bool nameTaken = false;  // the driver part was upper-cased in place
  size_t realStart = 0;
  std::string takenText;  // the whole source text afterwards
  bool bound = false;     // the sample driver answers to the name
  std::string message;    // the error text when not bound
};

// `source` is the DBMS name; `terminated` is false for a name that fills its
// room in the request block without a terminator, and `after` is then the
// byte behind that room. `boundName` is the real DBMS name that a later
// connect's connection is bound by, or null for a first request.
Binding ModelBinding(const std::string& source, bool terminated, bool doubleByte, char after = 0,
                     const char* boundName = nullptr);
