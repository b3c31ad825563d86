#pragma once
// Masking of passwords in DBMS parameter texts. A connect string commonly
// carries one (PWD=... or Password=...), and the trace file is readable by
// whoever can read the disk, so the values of those keys never reach it.
// Every other byte of the text is traced as the host holds it.

#include <stddef.h>

class LineBuilder;

// Finds the password values of a text, first to last: the values of the
// keys PWD and PASSWORD, in any case, with blanks allowed before the "=" and
// after it. A value opened by ' " or { runs to the matching ' " or }, a
// doubled closing character standing for itself. Any other value runs to
// the end of its parameter: inside a quoted value it stands in (as in
// ConnectString='DSN=x;PWD=y') to the next ";" or to the closing quote,
// elsewhere to the next ";" or ",". Double-byte characters are stepped over
// whole in double-byte mode.
class PasswordValueScan {
 public:
  explicit PasswordValueScan(const char* text);

  // Returns 1 with the bounds of the next value, quotes excluded, or 0 when
  // there is none.
  int Next(const char** valueStart, const char** valueEnd);

 private:
  const char* at_;
  char enclosingQuote_;  // the quote that closes the value `at_` stands in
  bool atKeyStart_;
};

// Appends `dbParm` to the output with every password value replaced by
// "********", whatever the value's length.
void AppendMaskedDbParm(LineBuilder& line, const char* dbParm);
