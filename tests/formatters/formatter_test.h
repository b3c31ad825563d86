#pragma once
// What the formatter tests share: a connection to the sample driver that is
// open before each test, requests whose results the test lays out itself,
// the host records the formatters read, and a check that the host's data is
// left as it was built.

#include <string>
#include <utility>
#include <vector>

#include "support/trace_test.h"

class FormatterTest : public TraceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Ends the connection and opens a new one, which reads the settings
  // anew (set them with ModuleHooks::SetProfileInt first), then marks.
  void Reconnect();

  // Sends `command` with the driver setting only `returnCode`, so that the
  // lists, buffers and values laid out in the block stay as they are.
  void SendAsBuilt(int32_t command, int32_t returnCode = 0);

  // CR LF, this block's prefix and `content`: one request line.
  std::string Line(const std::string& content) const;
  // The two lines of a failed request without DBMS code or text.
  std::string ErrorLines(int32_t returnCode) const;

  // A column descriptor with name, host type and length; 0 name for none.
  unsigned char* Column(const char* name, int32_t hostType, int32_t length = 4);
  // Points the column (or select entry) at a value and an indicator.
  void SetValue(unsigned char* column, const void* value, const int32_t* indicator);
  // A bind parameter descriptor.
  unsigned char* BindParameter(int32_t typeCode, int32_t length, const std::string& identifier,
                               const void* value, int32_t indicator = 0);
  // A select buffer of `count` zeroed entries, hung on the block with that count.
  unsigned char* SelectBuffer(int count);

  RequestBuilder request;
};

// Copies of host records, to show afterwards that nothing in them changed.
class HostSnapshot {
 public:
  void Take(const void* record, size_t size);
  // A host list's header without its cursor, and all of its nodes.
  void TakeList(const void* list);
  ::testing::AssertionResult Unchanged() const;

 private:
  std::vector<std::pair<const unsigned char*, std::vector<unsigned char>>> records_;
};

// The node of a host list at `index` (0 is the first).
void* ListNode(const void* list, int index);
void* ListCursor(const void* list);
