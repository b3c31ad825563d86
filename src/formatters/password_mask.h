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
// "=" and after it. A key is a whole key: it starts the text, or follows a
// ";", a ",", white space or a quote that opens or closes a quoted value, so
// that X-PWD is not one.
//
// A value runs to the end of its parameter. In an ODBC connect string (a
// text with a DRIVER or DSN key outside quotes) that is the next ";" or the
// text's end, as the driver reads it. Otherwise, in the host's own
// parameters, it is outside quotes the next ";", the text's end, or a ","
// that another key follows (a name of letters, digits or "_", blanks, and
// "="), so that "PWD=a,b;" hides "a,b" and "PWD=a,X=1" keeps ",X=1"; inside
// a quoted value (ConnectString='DSN=x;PWD=y') the next ";" or the closing
// quote. A value opened by ' " or { is hidden through the matching ' " or }
// (a doubled closing character standing for itself) and on to the end of
// its parameter, so that nothing between the close and the next parameter
// shows. In double-byte mode a lead byte and a valid trail byte are stepped
// over as one character; a lead byte without one is a character alone.
class PasswordValueScan {
 public:
  explicit PasswordValueScan(const char* text);

  // Returns true with the next value: the bytes from `valueStart` to
  // `valueEnd` are hidden, and `closing` is the character that closed the
  // value's opening quote or brace (0 when it had none, or none closed it).
  // Returns false when there is none.
  bool Next(const char** valueStart, const char** valueEnd, char* closing);

 private:
  // Walks the text from one key start to the next, keeping track of the
  // quoted value it stands in.
  class KeyWalk {
   public:
    explicit KeyWalk(const char* text);
    // Returns the first byte of the next key, or a null pointer at the end.
    const char* NextKey();
    // Goes on at `at`, the end of a value that the caller has taken.
    void ContinueAt(const char* at);
    // The quote that closes the quoted value the walk stands in, or 0.
    char EnclosingQuote() const { return enclosingQuote_; }

   private:
    const char* at_;
    char enclosingQuote_;
    bool atKeyStart_;
  };

  KeyWalk keys_;
  bool odbcConnectString_;
};

// Appends `dbParm` to the output with every password value replaced by
// "********" (within its quotes or braces, where it had them), whatever the
// value's length.
void AppendMaskedDbParm(LineBuilder& line, const char* dbParm);
