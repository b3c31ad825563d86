#pragma once
// The host's side of the real-database benchmark: one request block, the
// texts it points to and a bind list, sent to an entry of the form of
// TraceMainDispatcher (the module's, or the driver's own).

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

typedef int32_t(__stdcall* RequestEntry)(unsigned char* requestBlock);

class HostRequests {
 public:
  // A zeroed block with the DBMS name and the connection parameters.
  HostRequests(const std::string& dbmsName, const std::string& connectString);

  // The statement text of the next requests.
  void SetStatement(const char* text);
  // A bind list of one VCHAR and one LONG value, in that order.
  void SetTextAndNumberBinds(const std::string& text, int32_t number);

  // Sends `command`. Returns the return code the block holds afterwards.
  int32_t Send(RequestEntry entry, int32_t command);
  unsigned char* Block() { return block_.data(); }

 private:
  const char* Keep(const std::string& text);
  unsigned char* Record(size_t size);

  std::vector<unsigned char> block_;
  std::deque<std::string> texts_;
  std::deque<std::vector<unsigned char>> records_;
  unsigned char* bindList_;
  unsigned char* textBind_;
  unsigned char* numberBind_;
  std::vector<char> textValue_;
  int32_t numberValue_ = 0;
};
