// The trace format is written by the module and read by qxtrace, and the
// stand-ins name the host's commands on their own: these checks hold the
// three to one vocabulary. A title the module writes that the tool does not
// know would be read as a host's message, and a command name the stand-ins
// spell otherwise would send a session's request to the wrong code.

#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "dbi_names.h"
#include "format/titles.h"
#include "vocabulary/dbi_commands.h"
#include "vocabulary/operation_titles.h"

namespace {

// Every code a request block can carry that either side names, and some
// on both sides of them.
const int32_t kFirstCode = -2;
const int32_t kLastCode = 300;

TEST(TraceFormatAgreement, EveryTitleTheModuleWritesIsATitleTheToolReads) {
  int titled = 0;
  // LEVEL's bits 1 and 2 give titles; every combination of the three low bits.
  for (uint32_t level = 0; level < 8; ++level) {
    for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
      const char* title = OperationTitle(code, ReadLevelFlags(level));
      if (title[0] == 0) continue;
      ++titled;
      EXPECT_TRUE(qxtrace::IsKnownTitle(title))
          << "code " << code << " at LEVEL " << level << ": \"" << title << "\"";
    }
  }
  EXPECT_GT(titled, 0);
}

TEST(TraceFormatAgreement, TheToolKnowsNoTitleTheModuleNeverWrites) {
  for (std::string_view known : qxtrace::KnownTitles()) {
    // The dialog-connect formatter writes its heading itself, with no
    // operation title ("DIALOG CONNECT TO <dbms>:").
    bool written = known == "DIALOG CONNECT";
    for (uint32_t level = 0; level < 8 && !written; ++level) {
      for (int32_t code = kFirstCode; code <= kLastCode && !written; ++code) {
        written = known == OperationTitle(code, ReadLevelFlags(level));
      }
    }
    EXPECT_TRUE(written) << "\"" << std::string(known) << "\" is no title of the module's";
  }
}

TEST(TraceFormatAgreement, TheModuleAndTheStandInsNameEveryCommandAlike) {
  for (int32_t code = kFirstCode; code <= kLastCode; ++code) {
    EXPECT_STREQ(DbiCommandName(code), DbiNameOf(code)) << "code " << code;
  }
}

}  // namespace
