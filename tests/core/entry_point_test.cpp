// The entry point and the life of a connection's trace context.

#include "support/trace_test.h"

namespace {

class EntryPointTest : public TraceTest {};

TEST_F(EntryPointTest, FirstRequestCreatesContextWritesBannerAndForwards) {
  RequestBuilder request;
  EXPECT_EQ(0, Connect(request));
  EXPECT_NE(nullptr, ContextOf(request));
  EXPECT_EQ(1, SampleDriverRequestCount());
  EXPECT_TRUE(SameBytes(ConnectBytes(request), Trace()));
}

}  // namespace
