#pragma once
// A session file read into steps: settings, connection switches and
// requests, each with the line it came from. The format is described in
// README.md beside this file.

#include <stdint.h>

#include <string>
#include <vector>

#include "host_values.h"

struct BindVariable {
  int32_t type = 0;
  std::string identifier;
  std::string value;  // the value's text; its bytes are made when the request is built
  bool isNull = false;
  bool hasLength = false;
  int32_t length = 0;
  bool hasIndicator = false;
  int32_t indicator = 0;
};

struct ProcedureParameter {
  int32_t type = 0;
  bool byReference = false;
  bool isArray = false;
};

struct TextArgument {
  std::string key;  // the session key, such as "sql" or "dialog-server"
  std::string text;
};

struct ScriptedAnswer {
  bool present = false;
  int32_t returnCode = 0;
  int32_t dbmsReturnCode = 0;
  bool hasErrorText = false;
  std::string errorText;
  bool setResultSlot = false;
  uint32_t resultSlot = 0;
  bool skipDataSet = false;
  int32_t exitCode = 0;
};

struct SessionRequest {
  int32_t command = 0;
  bool hasDbmsName = false;
  std::string dbmsName;
  std::vector<TextArgument> texts;
  std::vector<BindVariable> binds;
  bool emptyBindList = false;  // bind=none: a list with no elements
  std::vector<ProcedureParameter> parameters;
  bool emptyParameterList = false;  // param=none
  bool hasBlobLength = false;
  int32_t blobLength = 0;
  std::vector<std::pair<unsigned, uint32_t>> fields;  // raw block fields, set last
  ScriptedAnswer answer;
  int repeat = 1;
};

struct SessionStep {
  enum Kind { kSetting, kConnection, kRequest } kind = kRequest;
  int line = 0;
  std::string name;  // kSetting: the WIN.INI key; kConnection: the connection's name
  int value = 0;     // kSetting: its value
  SessionRequest request;
};

// Reads `text` (the contents of a session file) into steps. Returns false
// with `error` set to "LINE: message" at the first line that is not valid.
// `makeDecimal` checks decimal bind values.
bool ReadSession(const std::string& text, MakeDecimalFunction makeDecimal,
                 std::vector<SessionStep>* steps, std::string* error);

// Parses a "KEY=VALUE" WIN.INI setting of the command line or of a "set"
// line; returns false when it is not one.
bool ParseProfileSetting(const std::string& setting, std::string* key, int* value);
