// The sample driver's promises to the tests that use it: requests that need a
// statement leave a host's own lists alone when there is none, published
// pointers never outlive the statement, and codes outside the vocabulary
// fail only when asked to.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "driver_control.h"
#include "module_entry.h"
#include "support/request_builder.h"

namespace {

// Drives the sample driver through its real exported entry, using one request block per test that
// keeps its fields from one request to the next. The fixture loads the entry, resets the driver
// before and after each test, and sends a command by writing its code into the block and reading
// the return code back out. The tests therefore depend on order: connect, prepare, then the
// commands that use the statement, with the block's fields inspected after each step.
typedef int32_t(WINAPI* DispatcherFunction)(unsigned char* requestBlock);

// The driver's entry, found the way the host finds it.
DispatcherFunction DriverDispatcher() {
  // The static makes the library load once per run. The module is not freed here, so the pointer
  // stays usable for later tests; a null result is kept as well.
  static DispatcherFunction entry =
      EntryOf<DispatcherFunction>(LoadLibraryA("QXSAM90.dll"), "DriverDispatcher");
  return entry;
}

class SampleDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any Send, which calls through this pointer unchecked; a fatal failure here
    // keeps the test body from running.
    ASSERT_NE(nullptr, DriverDispatcher());
    SampleDriverReset();
  }
  void TearDown() override { SampleDriverReset(); }

  // The result is the return code field of the block, not the dispatcher's own return value, which
  // is dropped.
  int32_t Send(int32_t command) {
    request.Command(command);
    DriverDispatcher()(request.Block());
    return request.ReadInt(BlockField::ReturnCode);
  }

  RequestBuilder request;
};

TEST_F(SampleDriverTest, WithoutAStatementTheHostsListsAndCountsStayAsGiven) {
  Send(DBI_CONNECT);
  unsigned char* descriptor = request.Record(ColumnField::Size);
  unsigned char* list = request.HostList({descriptor});
  unsigned char* entries = request.Record(SelectEntryField::Size);
  request.Pointer(BlockField::ColumnList, list)
      .Int(BlockField::SelectCount, 1)
      .Pointer(BlockField::SelectBuffer, entries)
      .Int(BlockField::ResultSlot, 77);
  // No prepare has been sent, so each of these must succeed with 0 and write nothing. The 77
  // differs from both 0 and the count of 1, so a stored result would show.
  for (int32_t command : {DBI_EXECUTE, DBI_DESCRIBE, DBI_FETCHNEXT, DBI_SELBIND,
                          DBI_GET_AFFECTED_ROWS, DBI_GET_SELECT_ITEMS, DBI_GET_SELECT_INFO,
                          DBI_BIND_SELECT_BUFFER, DBI_RTFETCHNEXT, DBI_EXEC_FOR_INPUT_PARMS}) {
    EXPECT_EQ(0, Send(command)) << command;
    EXPECT_EQ(list, request.ReadPointer(BlockField::ColumnList)) << command;
    EXPECT_EQ(1, request.ReadInt(BlockField::SelectCount)) << command;
    EXPECT_EQ(entries, request.ReadPointer(BlockField::SelectBuffer)) << command;
    EXPECT_EQ(77, request.ReadInt(BlockField::ResultSlot)) << command;
  }
  EXPECT_EQ(nullptr, GetPointer(descriptor, ColumnField::Value)) << "no value was filled in";
}

TEST_F(SampleDriverTest, PublishedListsAreTakenOutOfTheBlockWithTheirStatement) {
  Send(DBI_CONNECT);
  request.TextPointer(BlockField::FirstArgument, "SELECT ID, NAME FROM EMP");
  Send(DBI_PREPARE);
  EXPECT_EQ(0, Send(DBI_DESCRIBE));
  EXPECT_EQ(0, Send(DBI_BIND_SELECT_BUFFER));
  ASSERT_NE(nullptr, request.ReadPointer(BlockField::ColumnList));
  // Two columns are selected, ID and NAME, so the published count is 2.
  EXPECT_EQ(2, request.ReadInt(BlockField::SelectCount));

  for (int32_t ending : {DBI_PREPARE, DBI_DISCONNECT, DBI_SHUTDOWN_INTERFACE}) {
    // Each pass needs a new statement with freshly published lists, because the previous ending
    // took the old ones away.
    request.TextPointer(BlockField::FirstArgument, "SELECT ID FROM EMP");
    Send(DBI_PREPARE);
    Send(DBI_DESCRIBE);
    Send(DBI_BIND_SELECT_BUFFER);
    Send(ending);
    if (ending == 21) continue;  // the new statement's lists are published later
    EXPECT_EQ(nullptr, request.ReadPointer(BlockField::ColumnList)) << ending;
    EXPECT_EQ(nullptr, request.ReadPointer(BlockField::SelectBuffer)) << ending;
    EXPECT_EQ(0, request.ReadInt(BlockField::SelectCount)) << ending;
  }
}

TEST_F(SampleDriverTest, ACodeWithoutANameFailsOnlyWhenUnknownCommandsAreRejected) {
  Send(DBI_CONNECT);
  EXPECT_EQ(0, Send(18));
  SampleDriverRejectUnknownCommands(1);
  EXPECT_EQ(-1, Send(18));
  EXPECT_EQ(1009, request.ReadInt(BlockField::DbmsReturnCode));
  EXPECT_EQ("SAMPLE-1009: unknown DBI command 18", request.ReadHeldText(BlockField::ErrorText));
  // Rejection is still on, so code 0 fails just as 18 did.
  EXPECT_EQ(-1, Send(0));
  EXPECT_EQ(0, Send(277)) << "a host command without a name";
  EXPECT_EQ(0, Send(81));
  EXPECT_EQ("", request.ReadHeldText(BlockField::ErrorText)) << "a success clears the error text";
  SampleDriverReset();
  // The reset also turns rejection off, so 18 succeeds again and the setting cannot leak into the
  // next test.
  EXPECT_EQ(0, Send(18));
}

TEST_F(SampleDriverTest, AStatementThatCannotRunFailsWhenItIsFirstUsed) {
  Send(DBI_CONNECT);
  struct {
    const char* text;
    int32_t dbmsCode;
    const char* message;
  } cases[] = {
      {"SELECT * FROM NOPE", 1002, "SAMPLE-1002: table NOPE does not exist"},
      {"SELECT ID, WAGE FROM EMP", 1003, "SAMPLE-1003: column WAGE does not exist in EMP"},
      {"CREATE TABLE T (A INT)", 1001, "SAMPLE-1001: syntax error at CREATE"},
      {"", 1001, "SAMPLE-1001: empty statement"},
  };
  for (const auto& c : cases) {
    request.TextPointer(BlockField::FirstArgument, c.text);
    // Prepare accepts even an empty text; the error appears at the describe.
    EXPECT_EQ(0, Send(DBI_PREPARE)) << c.text;
    EXPECT_EQ(-1, Send(DBI_DESCRIBE)) << c.text;
    EXPECT_EQ(c.dbmsCode, request.ReadInt(BlockField::DbmsReturnCode)) << c.text;
    EXPECT_EQ(c.message, request.ReadHeldText(BlockField::ErrorText));
    // The failure is not used up by the describe: a later fetch on the same statement fails too.
    // The next case's prepare then succeeds on the same connection.
    EXPECT_EQ(-1, Send(DBI_FETCHNEXT)) << c.text;
  }
}

}  // namespace
