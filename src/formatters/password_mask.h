#pragma once
// Masking of passwords in DBMS parameter texts. A connect string commonly
// carries one (PWD=... or Password=...), and the trace file is readable by
// whoever can read the disk, so the values of those keys never reach it.
// Where the end of a value is in doubt, the mask errs on the side of
// hiding: a driver may read more of the text as the password than the
// host's own syntax would. Every other byte of the text is traced as the
// host holds it.

#include <stddef.h>

class LineBuilder;

// Finds the password values of a text, first to last: the values of the
// keys PWD and PASSWORD, in any case, with blanks or tabs allowed before the
// "=" and after it. A value runs to the end of its parameter: outside
// quotes to the next ";", to the text's end, or to a "," that another key
// follows (a name of letters, digits or "_", blanks, and "="), so that
// "PWD=a,b;" hides "a,b" and "PWD=a,X=1" keeps ",X=1". Inside a quoted
// value (ConnectString='DSN=x;PWD=y') it stands in to the next ";" or the
// closing quote. A value opened by ' " or { is hidden through the matching
// ' " or } (a doubled closing character standing for itself) and on to the
// end of its parameter, so that nothing between the close and the next
// parameter shows. Double-byte characters are stepped over whole in
// double-byte mode.
class PasswordValueScan {
 public:
  explicit PasswordValueScan(const char* text);

  // Returns true with the next value: the bytes from `valueStart` to
  // `valueEnd` are hidden, and `closing` is the character that closed the
  // value's opening quote or brace (0 when it had none, or none closed it).
  // Returns false when there is none.
  bool Next(const char** valueStart, const char** valueEnd, char* closing);

 private:
  const char* at_;
  char enclosingQuote_;  // the quote that closes the value `at_` stands in
  bool atKeyStart_;
};

// Appends `dbParm` to the output with every password value replaced by
// "********" (within its quotes or braces, where it had them), whatever the
// value's length.
void AppendMaskedDbParm(LineBuilder& line, const char* dbParm);
