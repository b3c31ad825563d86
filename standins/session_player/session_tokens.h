#pragma once
// Splits one line of a session file into its words. A word is a bare word or
// key=value; a value may hold double-quoted stretches, in which blanks and
// commas are plain text and \" \\ \r \n \t \xHH stand for their bytes. The
// unquoted commas of a value split it into fields. A word that starts with
// an unquoted # begins a comment that runs to the end of the line.

#include <string>
#include <vector>

struct SessionWord {
  std::string key;                  // the bare word, or the part before "=", lower case
  bool hasValue = false;            // key=value
  std::string value;                // the whole value, quotes taken out
  std::vector<std::string> fields;  // the value split at unquoted commas
  std::vector<bool> fieldQuoted;    // whether a field held a quoted stretch
  std::string original;             // the word's key as written, for messages
};

// Splits `line` into words. Returns false with `error` set when a quote is
// not closed or an escape is not valid.
bool SplitSessionLine(const std::string& line, std::vector<SessionWord>* words, std::string* error);
