// The structural pass: every line end, and the lines that hold a high
// byte, as a byte-by-byte look finds them, with the vector unit and the
// portable code alike, however the bytes come in blocks.
#include "input/structural_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qxtrace {
namespace {

// The entries a byte-by-byte look makes of `bytes`, from offset `base`.
std::vector<std::uint32_t> Expected(const std::string& bytes, std::uint32_t base) {
  std::vector<std::uint32_t> ends;
  bool high = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      ends.push_back((base + static_cast<std::uint32_t>(i)) |
                     (high ? StructuralIndex::kHighBytes : 0));
      high = false;
    } else if (byte >= 0x80) {
      high = true;
    }
  }
  return ends;
}

// Indexes `bytes` in calls of random sizes, one after the other, into room
// of one entry a byte followed by a guard that no call may touch.
std::vector<std::uint32_t> Indexed(const std::string& bytes, std::uint32_t base, bool portably,
                                   std::mt19937& random, bool& pendingHigh) {
  constexpr std::size_t kGuard = 8;
  constexpr std::uint32_t kUntouched = 0xDEADBEEFu;
  StructuralIndex index;
  std::vector<std::uint32_t> ends(bytes.size() + kGuard, kUntouched);
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t size = 1 + random() % 300;
    if (size > bytes.size() - at) size = bytes.size() - at;
    const std::uint32_t from = base + static_cast<std::uint32_t>(at);
    count += portably ? index.IndexPortably(bytes.data() + at, size, from, ends.data() + count)
                      : index.Index(bytes.data() + at, size, from, ends.data() + count);
    at += size;
  }
  for (std::size_t i = bytes.size(); i < ends.size(); ++i)
    EXPECT_EQ(ends[i], kUntouched) << "written past the room at " << i;
  ends.resize(count);
  pendingHigh = index.PendingHighBytes();
  return ends;
}

TEST(StructuralIndex, FindsWhatAByteByByteLookFinds) {
  std::mt19937 random(2406);
  // Inputs of few line ends, of many, of high bytes everywhere and none:
  // lines that cross blocks of 64 bytes and the calls' blocks.
  const char alphabet[] = {'a', '\n', '\r', '\0', '\x7f', '\x80', '\xff', '\x81', ' '};
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = random() % 700;
    const int lineEvery = 1 + static_cast<int>(random() % 100);
    const int highEvery = 1 + static_cast<int>(random() % 200);
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) {
      const int pick = static_cast<int>(random() % 1000);
      if (pick % lineEvery == 0)
        bytes += '\n';
      else if (pick % highEvery == 0)
        bytes += alphabet[5 + random() % 3];
      else
        bytes += alphabet[random() % sizeof alphabet];
    }
    const std::uint32_t base = static_cast<std::uint32_t>(random() % 100000);
    const std::vector<std::uint32_t> expected = Expected(bytes, base);
    const std::size_t lastEnd = bytes.rfind('\n');
    const std::string after = lastEnd == std::string::npos ? bytes : bytes.substr(lastEnd + 1);
    bool afterHigh = false;
    for (char c : after) afterHigh = afterHigh || static_cast<unsigned char>(c) >= 0x80;
    for (const bool portably : {false, true}) {
      bool pendingHigh = false;
      ASSERT_EQ(Indexed(bytes, base, portably, random, pendingHigh), expected)
          << "round " << round << (portably ? ", portable" : ", ") << StructuralIndex::Unit();
      EXPECT_EQ(pendingHigh, afterHigh) << "round " << round;
    }
  }
}

TEST(StructuralIndex, ResetForgetsAHighByteBeforeIt) {
  StructuralIndex index;
  std::uint32_t ends[4];
  ASSERT_EQ(index.Index("\xe9t\xe9", 3, 0, ends), 0u);
  EXPECT_TRUE(index.PendingHighBytes());
  index.Reset();
  ASSERT_EQ(index.Index("ok\n", 3, 10, ends), 1u);
  EXPECT_EQ(ends[0], 12u);
}

}  // namespace
}  // namespace qxtrace
