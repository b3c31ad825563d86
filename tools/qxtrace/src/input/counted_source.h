// A byte source that adds what it reads to a counter, for the progress line.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/byte_source.h"

namespace qxtrace {

class CountedSource : public ByteSource {
 public:
  CountedSource(ByteSource& source, std::atomic<std::uint64_t>* counter)
      : source_(source), counter_(counter) {}
  long Read(char* into, std::size_t room) override {
    const long got = source_.Read(into, room);
    if (got > 0 && counter_ != nullptr)
      counter_->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
    return got;
  }
  std::string Error() const override { return source_.Error(); }

 private:
  ByteSource& source_;
  std::atomic<std::uint64_t>* counter_;
};

}  // namespace qxtrace
