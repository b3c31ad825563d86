// The sample driver's promises to the tests that use it: requests that need a
// statement leave a host's own lists alone when there is none, published
// pointers never outlive the statement, and codes outside the vocabulary
// fail only when asked to.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "driver_control.h"
#include "support/request_builder.h"

namespace {

typedef int32_t(WINAPI* DispatcherFunction)(unsigned char* requestBlock);

// The driver's entry, found the way the host finds it.
DispatcherFunction DriverDispatcher() {
  static DispatcherFunction entry = reinterpret_cast<DispatcherFunction>(
      GetProcAddress(LoadLibraryA("QXSAM90.dll"), "DriverDispatcher"));
  return entry;
}

class SampleDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, DriverDispatcher());
    SampleDriverReset();
  }
  void TearDown() override { SampleDriverReset(); }

  int32_t Send(int32_t command) {
    request.Command(command);
    DriverDispatcher()(request.Block());
    return request.ReadInt(0x103);
  }

  RequestBuilder request;
};

TEST_F(SampleDriverTest, WithoutAStatementTheHostsListsAndCountsStayAsGiven) {
  Send(3);
  unsigned char* descriptor = request.Record(0x80);
  unsigned char* list = request.HostList({descriptor});
  unsigned char* entries = request.Record(68);
  request.Pointer(0x1D7, list).Int(0x1DB, 1).Pointer(0x1DF, entries).Int(0x10B, 77);
  for (int32_t command : {5, 22, 23, 25, 38, 53, 54, 55, 56, 245}) {
    EXPECT_EQ(0, Send(command)) << command;
    EXPECT_EQ(list, request.ReadPointer(0x1D7)) << command;
    EXPECT_EQ(1, request.ReadInt(0x1DB)) << command;
    EXPECT_EQ(entries, request.ReadPointer(0x1DF)) << command;
    EXPECT_EQ(77, request.ReadInt(0x10B)) << command;
  }
  EXPECT_EQ(nullptr, GetPointer(descriptor, 0x68)) << "no value was filled in";
}

TEST_F(SampleDriverTest, PublishedListsAreTakenOutOfTheBlockWithTheirStatement) {
  Send(3);
  request.TextPointer(0x1A3, "SELECT ID, NAME FROM EMP");
  Send(21);
  EXPECT_EQ(0, Send(22));
  EXPECT_EQ(0, Send(55));
  ASSERT_NE(nullptr, request.ReadPointer(0x1D7));
  EXPECT_EQ(2, request.ReadInt(0x1DB));

  for (int32_t ending : {21, 4, 219}) {
    request.TextPointer(0x1A3, "SELECT ID FROM EMP");
    Send(21);
    Send(22);
    Send(55);
    Send(ending);
    if (ending == 21) continue;  // the new statement's lists are published later
    EXPECT_EQ(nullptr, request.ReadPointer(0x1D7)) << ending;
    EXPECT_EQ(nullptr, request.ReadPointer(0x1DF)) << ending;
    EXPECT_EQ(0, request.ReadInt(0x1DB)) << ending;
  }
}

TEST_F(SampleDriverTest, ACodeWithoutANameFailsOnlyWhenUnknownCommandsAreRejected) {
  Send(3);
  EXPECT_EQ(0, Send(18));
  SampleDriverRejectUnknownCommands(1);
  EXPECT_EQ(-1, Send(18));
  EXPECT_EQ(1009, request.ReadInt(0x1F7));
  EXPECT_EQ("SAMPLE-1009: unknown DBI command 18", request.ReadHeldText(0x000));
  EXPECT_EQ(-1, Send(0));
  EXPECT_EQ(0, Send(277)) << "a host command without a name";
  EXPECT_EQ(0, Send(81));
  EXPECT_EQ("", request.ReadHeldText(0x000)) << "a success clears the error text";
  SampleDriverReset();
  EXPECT_EQ(0, Send(18));
}

TEST_F(SampleDriverTest, AStatementThatCannotRunFailsWhenItIsFirstUsed) {
  Send(3);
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
    request.TextPointer(0x1A3, c.text);
    EXPECT_EQ(0, Send(21)) << c.text;
    EXPECT_EQ(-1, Send(22)) << c.text;
    EXPECT_EQ(c.dbmsCode, request.ReadInt(0x1F7)) << c.text;
    EXPECT_EQ(c.message, request.ReadHeldText(0x000));
    EXPECT_EQ(-1, Send(23)) << c.text;
  }
}

}  // namespace
