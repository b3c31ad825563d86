// The timeline by position: slices as narrow as the input allows, and
// timelines of pieces that merge into the timeline of the whole.
#include "model/timeline.h"

#include <gtest/gtest.h>

#include <random>

namespace qxtrace {
namespace {

// Feeds requests at byte offsets into Timeline and checks slice widths, counts per slice and
// counts per connection lane. Requests makes a repeatable random load, which is added to one whole
// timeline and also spread over pieces; after Merge, ExpectSame compares the two. Offsets are
// absolute in the pieces too, so merging never shifts them. Merge takes a list that gives, for
// each connection id of the other part, the id it has here.
struct Request {
  std::uint32_t connection;
  std::uint64_t offset;
  std::uint64_t micros;
  bool failed;
};

// `end` must not be 0, and offsets stay below it. The braces fix the order in which the random
// numbers are drawn, so a seed gives the same requests everywhere; function arguments would not
// promise that.
std::vector<Request> Requests(std::uint64_t end, std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<Request> requests;
  for (std::size_t i = 0; i < count; ++i) {
    requests.push_back({static_cast<std::uint32_t>(random() % 7), random() % end, random() % 5000,
                        random() % 9 == 0});
  }
  return requests;
}

// The ASSERTs stop the comparison before slices of different widths are set side by side, but they
// leave only this helper, not the calling test. Connection 7 is one more than Requests uses.
void ExpectSame(const Timeline& a, const Timeline& b) {
  ASSERT_EQ(a.SliceBytes(), b.SliceBytes());
  ASSERT_EQ(a.End(), b.End());
  for (std::size_t i = 0; i < a.SliceCount(); ++i) {
    EXPECT_EQ(a.SliceAt(i).requests, b.SliceAt(i).requests) << i;
    EXPECT_EQ(a.SliceAt(i).micros, b.SliceAt(i).micros) << i;
    EXPECT_EQ(a.SliceAt(i).errors, b.SliceAt(i).errors) << i;
    for (std::uint32_t c = 0; c < 8; ++c)
      EXPECT_EQ(a.LaneCount(c, i), b.LaneCount(c, i)) << c << " " << i;
  }
}

TEST(Timeline, SlicesAreTheNarrowestPowerOfTwoThatHoldsTheInput) {
  struct Case {
    std::uint64_t end;
    std::uint64_t width;
    std::size_t slices;
  };
  // The widths follow from at most 128 slices: 129 bytes need two bytes a slice, which makes 65,
  // and 1000000 bytes would make 245 slices of 4096, so 8192 it is.
  const std::vector<Case> cases = {{1, 1, 1},     {128, 1, 128}, {129, 2, 65},
                                   {256, 2, 128}, {257, 4, 65},  {1000000, 8192, 123}};
  for (const Case& c : cases) {
    Timeline timeline;
    timeline.Reach(c.end / 2);  // grows in steps, as standard input does
    timeline.Add(0, c.end - 1, 10, false);
    EXPECT_EQ(timeline.SliceBytes(), c.width) << c.end;
    EXPECT_EQ(timeline.SliceCount(), c.slices) << c.end;
    EXPECT_EQ(timeline.SliceAt(c.slices - 1).requests, 1u) << c.end;
  }
}

TEST(Timeline, DoublingAddsNeighboursUp) {
  Timeline timeline;
  for (std::uint64_t offset = 0; offset < 128; ++offset)
    timeline.Add(offset % 2, offset, offset, offset == 5);
  timeline.Reach(512);  // four bytes a slice
  ASSERT_EQ(timeline.SliceBytes(), 4u);
  EXPECT_EQ(timeline.SliceAt(0).requests, 4u);
  EXPECT_EQ(timeline.SliceAt(0).micros, 0u + 1 + 2 + 3);
  EXPECT_EQ(timeline.SliceAt(1).errors, 1u);
  // Slice 31 covers bytes 124 to 127, of which connection 1 has the odd ones, 125 and 127.
  EXPECT_EQ(timeline.LaneCount(1, 31), 2u);
  EXPECT_EQ(timeline.SliceAt(32).requests, 0u);
}

// Pieces cut anywhere, merged in file order or not, give the whole.
TEST(Timeline, PiecesMergeIntoTheWhole) {
  const std::uint64_t end = 3000017;
  const std::vector<Request> requests = Requests(end, 5000, 7);
  Timeline whole;
  for (const Request& r : requests) whole.Add(r.connection, r.offset, r.micros, r.failed);
  whole.Reach(end);

  const std::vector<std::vector<std::uint64_t>> cuts = {
      {0, 100, end}, {0, end / 3, 2 * end / 3, end}, {0, end - 1, end}};
  const std::vector<std::uint32_t> sameIds = {0, 1, 2, 3, 4, 5, 6};
  for (const auto& cut : cuts) {
    std::vector<Timeline> pieces(cut.size() - 1);
    for (const Request& r : requests) {
      std::size_t piece = 0;
      while (r.offset >= cut[piece + 1]) ++piece;
      pieces[piece].Add(r.connection, r.offset, r.micros, r.failed);
    }
    // Each piece reaches its own cut even if no request lies near it. The piece of 100 bytes has
    // slices of one byte, the whole has slices of 32768, so merging must first bring both to one
    // width.
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].Reach(cut[i + 1]);
    Timeline inOrder = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i) inOrder.Merge(pieces[i], sameIds);
    ExpectSame(whole, inOrder);
    Timeline backwards = pieces.back();
    for (std::size_t i = pieces.size() - 1; i-- > 0;) backwards.Merge(pieces[i], sameIds);
    ExpectSame(whole, backwards);
  }
}

TEST(Timeline, MergeMapsTheOtherPartsConnections) {
  Timeline first;
  first.Add(0, 10, 1, false);
  Timeline second;
  second.Add(0, 200, 1, false);  // the first part's connection 3
  second.Add(1, 300, 1, false);
  second.Add(0xFFFFFFFF, 310, 1, false);  // no connection: no lane
  // The second part's connection 0 becomes 3 and its 1 becomes 4. The id 0xFFFFFFFF has no entry
  // in the list, yet its request must still count in the slice.
  first.Merge(second, {3, 4});
  const std::size_t at200 = 200 / first.SliceBytes();
  EXPECT_EQ(first.LaneCount(3, at200), 1u);
  EXPECT_EQ(first.LaneCount(0, at200), 0u);
  EXPECT_EQ(first.LaneCount(4, 300 / first.SliceBytes()), 1u);
  EXPECT_EQ(first.SliceAt(310 / first.SliceBytes()).requests, 1u);
}

}  // namespace
}  // namespace qxtrace
