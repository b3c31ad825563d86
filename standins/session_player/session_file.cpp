#include "session_file.h"

#include <stdlib.h>
#include <string.h>

#include "dbi_names.h"
#include "session_tokens.h"

namespace {

// Keys whose value is a text that the request builder places by command.
const char* const kTextKeys[] = {
    "userid",      "database",      "logid",       "lock",          "dbparm",        "server",
    "user",        "sql",           "table",       "owner",         "column",        "clause",
    "procedure",   "message",       "syntax",      "dialog-dbms",   "dialog-server", "dialog-logid",
    "dialog-data", "dialog-userid", "dialog-lock", "dialog-dbparm",
};

// Parses a decimal or 0x-hexadecimal 32-bit number, signed or not.
bool ParseNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty()) return false;
  char* end = 0;
  bool negative = text[0] == '-';
  const char* digits = text.c_str() + (negative ? 1 : 0);
  // The prefix is looked for after the sign, so -0x10 gives -16. A leading zero alone does not
  // change the base: 010 is ten.
  int base = strncmp(digits, "0x", 2) == 0 || strncmp(digits, "0X", 2) == 0 ? 16 : 10;
  if (base == 16) digits += 2;
  // A bare sign or a bare 0x ends here. strtoull would find no digits, return 0 and leave end at
  // the closing zero, which the next test would take for success.
  if (*digits == 0) return false;
  unsigned long long magnitude = strtoull(digits, &end, base);
  // strtoull returns its largest value on overflow, so a number with too many digits fails this
  // bound too. The bound also keeps the casts to int64_t exact; the caller's range decides the
  // rest.
  if (*end != 0 || magnitude > 4294967296ULL) return false;
  int64_t parsed = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseInt32(const std::string& text, int32_t* value) {
  int64_t parsed;
  if (!ParseNumber(text, -2147483648LL, 2147483647LL, &parsed)) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// A signed or unsigned 32-bit value, kept as its 32 bits.
bool ParseWord(const std::string& text, uint32_t* value) {
  int64_t parsed;
  // The range joins both readings of 32 bits, so -1 and 4294967295 both pass and end as
  // 0xFFFFFFFF.
  if (!ParseNumber(text, -2147483648LL, 4294967295LL, &parsed)) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

bool IsTextKey(const std::string& key) {
  for (const char* known : kTextKeys) {
    if (key == known) return true;
  }
  return false;
}

// "00ff10" gives three bytes: 0, 255 and 16.
bool BytesOfHex(const std::string& digits, std::string* bytes) {
  if (digits.size() % 2 != 0) return false;
  bytes->clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    int value = 0;
    for (size_t j = i; j < i + 2; ++j) {
      char c = digits[j];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    bytes->push_back(static_cast<char>(value));
  }
  return true;
}

bool ReadBind(const SessionWord& word, MakeDecimalFunction makeDecimal, BindVariable* bind,
              std::string* error) {
  const std::vector<std::string>& f = word.fields;
  if (f.size() < 2 || f[1].empty()) {
    *error = "bind= needs TYPE,IDENTIFIER,VALUE or TYPE,IDENTIFIER,null";
    return false;
  }
  bind->type = HostTypeCode(f[0].c_str());
  if (bind->type < 0) {
    *error = "unknown host type " + f[0];
    return false;
  }
  bind->identifier = f[1];
  bool hasValue = false;
  for (size_t i = 2; i < f.size(); ++i) {
    bool quoted = word.fieldQuoted[i];
    if (!quoted && f[i].compare(0, 7, "length=") == 0) {
      bind->hasLength = ParseInt32(f[i].substr(7), &bind->length);
      if (!bind->hasLength) {
        *error = "length= needs a number";
        return false;
      }
    } else if (!quoted && f[i].compare(0, 10, "indicator=") == 0) {
      bind->hasIndicator = ParseInt32(f[i].substr(10), &bind->indicator);
      if (!bind->hasIndicator) {
        *error = "indicator= needs a number";
        return false;
      }
    } else if (i == 2 && !quoted && f[i] == "null") {
      bind->isNull = true;
      hasValue = true;
    } else if (i == 2 && !quoted && bind->type == HostType::Blob && f[i].compare(0, 2, "0x") == 0) {
      if (!BytesOfHex(f[i].substr(2), &bind->value)) {
        *error = "a BLOB value 0x... needs pairs of hexadecimal digits";
        return false;
      }
      hasValue = true;
    } else if (i == 2) {
      bind->value = f[i];
      hasValue = true;
    } else {
      *error = "unknown bind field " + f[i];
      return false;
    }
  }
  if (!hasValue) {
    *error = "bind= needs a value, or null";
    return false;
  }
  if (bind->isNull || HostTypeKeepsText(bind->type)) return true;  // any bytes, any length
  unsigned char probe[kHostValueRoom];
  if (StoreHostValue(bind->type, bind->value.c_str(), probe, makeDecimal) < 0) {
    *error = "\"" + bind->value + "\" is no value of type " + f[0];
    return false;
  }
  return true;
}

bool ReadParameter(const SessionWord& word, ProcedureParameter* parameter, std::string* error) {
  // The first field exists because ReadRequestWord has already refused words without a value, and
  // the splitter gives even an empty value one field.
  parameter->type = HostTypeCode(word.fields[0].c_str());
  if (parameter->type < 0) {
    *error = "unknown host type " + word.fields[0];
    return false;
  }
  for (size_t i = 1; i < word.fields.size(); ++i) {
    if (word.fields[i] == "ref")
      parameter->byReference = true;
    else if (word.fields[i] == "array")
      parameter->isArray = true;
    else {
      *error = "param= takes TYPE and the flags ref and array, not " + word.fields[i];
      return false;
    }
  }
  return true;
}

bool ReadRequestWord(const SessionWord& word, MakeDecimalFunction makeDecimal,
                     SessionRequest* request, std::string* error) {
  const std::string& key = word.key;
  ScriptedAnswer& answer = request->answer;
  if (!word.hasValue) {
    *error = "\"" + word.original + "\" needs a value (key=value)";
    return false;
  }
  if (key == "dbms") {
    if (word.value.size() > 127) {
      *error = "the DBMS name has room for 127 bytes";
      return false;
    }
    request->hasDbmsName = true;
    request->dbmsName = word.value;
    return true;
  }
  if (IsTextKey(key)) {
    request->texts.push_back(TextArgument{key, word.value});
    return true;
  }
  // Tested ahead of ReadBind, which would refuse the lone word for want of an identifier. The flag
  // records an empty list, which differs from giving no bind= at all.
  if (key == "bind" && word.value == "none" && !word.fieldQuoted[0]) {
    request->emptyBindList = true;
    return true;
  }
  if (key == "param" && word.value == "none") {
    request->emptyParameterList = true;
    return true;
  }
  if (key == "bind") {
    BindVariable bind;
    if (!ReadBind(word, makeDecimal, &bind, error)) return false;
    request->binds.push_back(bind);
    return true;
  }
  if (key == "param") {
    ProcedureParameter parameter;
    if (!ReadParameter(word, &parameter, error)) return false;
    request->parameters.push_back(parameter);
    return true;
  }
  if (key == "length") {
    request->hasBlobLength = ParseInt32(word.value, &request->blobLength);
    if (!request->hasBlobLength) *error = "length= needs a number";
    return request->hasBlobLength;
  }
  if (key.compare(0, 6, "field.") == 0) {
    int32_t offset;
    uint32_t value;
    // The last offset allowed is 0x3FC, so the four bytes of a value end at 0x3FF at most. Offsets
    // need not be multiples of four. For example, field.0x10=-1 stores offset 16 with 0xFFFFFFFF.
    if (!ParseInt32(key.substr(6), &offset) || offset < 0 || offset > 0x3FC ||
        !ParseWord(word.value, &value)) {
      *error = "field.OFFSET=VALUE needs an offset below 0x3FD and a 32-bit value";
      return false;
    }
    request->fields.push_back({static_cast<unsigned>(offset), value});
    return true;
  }
  if (key == "repeat") {
    int32_t count;
    if (!ParseInt32(word.value, &count) || count < 1 || count > 10000) {
      *error = "repeat= needs a count from 1 to 10000";
      return false;
    }
    request->repeat = count;
    return true;
  }
  // What the driver answers.
  bool ok = true;
  if (key == "rc")
    ok = ParseInt32(word.value, &answer.returnCode);
  else if (key == "dbmsrc")
    ok = ParseInt32(word.value, &answer.dbmsReturnCode);
  else if (key == "errortext") {
    answer.hasErrorText = true;
    answer.errorText = word.value;
  } else if (key == "slot") {
    // The flag tells slot=0 apart from a request that gives no slot.
    answer.setResultSlot = true;
    ok = ParseWord(word.value, &answer.resultSlot);
  } else if (key == "exit") {
    // Zero is refused because it is what exitCode holds when no exit= was given.
    ok = ParseInt32(word.value, &answer.exitCode) && answer.exitCode > 0;
  } else if (key == "serve") {
    ok = word.value == "no" || word.value == "yes";
    answer.skipDataSet = word.value == "no";
  } else {
    *error = "unknown key " + word.original;
    return false;
  }
  if (!ok) *error = "not a valid value for " + word.original + ": " + word.value;
  // Only the answer keys get this far; the keys handled above return earlier and leave the answer
  // marked as absent.
  answer.present = true;
  return ok;
}

bool ReadStep(const std::vector<SessionWord>& words, MakeDecimalFunction makeDecimal,
              SessionStep* step, std::string* error) {
  const SessionWord& first = words[0];
  if (first.key == "set" && !first.hasValue) {
    // The size test comes first because the next one reads words[1]. The setting is joined again
    // from the key as written, since the splitter's own key is in lower case.
    if (words.size() != 2 ||
        !ParseProfileSetting(words[1].original + "=" + words[1].value, &step->name, &step->value) ||
        !words[1].hasValue) {
      *error = "set takes one KEY=NUMBER, such as set LEVEL=1";
      return false;
    }
    step->kind = SessionStep::kSetting;
    return true;
  }
  if (first.key == "connection" && !first.hasValue) {
    if (words.size() != 2 || words[1].hasValue) {
      *error = "connection takes one name";
      return false;
    }
    step->kind = SessionStep::kConnection;
    step->name = words[1].original;
    return true;
  }
  if (first.hasValue) {
    *error = "a line starts with a command, a DBI name or a number";
    return false;
  }
  step->kind = SessionStep::kRequest;
  SessionRequest& request = step->request;
  // A number is tried before a name, so codes without a name can be sent too. DbiCodeOf's 0 means
  // unknown here, yet command 0 can still be written as a number.
  if (!ParseInt32(first.key, &request.command)) {
    request.command = DbiCodeOf(first.original.c_str());
    if (request.command == 0) {
      *error = "unknown command " + first.original;
      return false;
    }
  }
  for (size_t i = 1; i < words.size(); ++i) {
    if (!ReadRequestWord(words[i], makeDecimal, &request, error)) return false;
  }
  return true;
}

}  // namespace

// Splits at the first equals sign and refuses an empty key: LEVEL=3 gives LEVEL and 3. The outputs
// are untouched on failure.
bool ParseProfileSetting(const std::string& setting, std::string* key, int* value) {
  size_t equals = setting.find('=');
  if (equals == 0 || equals == std::string::npos) return false;
  int32_t number;
  if (!ParseInt32(setting.substr(equals + 1), &number)) return false;
  *key = setting.substr(0, equals);
  *value = number;
  return true;
}

bool ReadSession(const std::string& text, MakeDecimalFunction makeDecimal,
                 std::vector<SessionStep>* steps, std::string* error) {
  size_t start = 0;
  // The start passes the text's size only after the last line. For "a\nb", of size 3, it goes 0,
  // 2, 4; a closing newline merely adds an empty line, which makes no step.
  for (int lineNumber = 1; start <= text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;

    std::vector<SessionWord> words;
    std::string problem;
    SessionStep step;
    step.line = lineNumber;
    // ReadStep reads words[0] unasked, so blank and comment lines must be kept from it.
    if (!SplitSessionLine(line, &words, &problem) ||
        (!words.empty() && !ReadStep(words, makeDecimal, &step, &problem))) {
      *error = std::to_string(lineNumber) + ": " + problem;
      return false;
    }
    if (!words.empty()) steps->push_back(step);
  }
  return true;
}
