// The progress line on standard error, for a run that lasts: bytes read,
// MB/s and the time left, redrawn in place every quarter second. Only a
// terminal gets it, and only once the run has lasted a second; the line is
// wiped before the report is written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qxtrace {

// Returns true when standard error is a terminal.
bool StandardErrorIsTerminal();

class ProgressLine {
 public:
  // `total` is the number of bytes to read, 0 when it is not known (a
  // stream, a compressed file).
  explicit ProgressLine(std::uint64_t total);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // What the readers add the bytes they read to.
  std::atomic<std::uint64_t>* Counter() { return &read_; }
  // Starts drawing; Stop ends it and wipes the line (the destructor too).
  void Start();
  void Stop();

  // Returns the line for `read` of `total` bytes after `seconds`.
  static std::string Text(std::uint64_t read, std::uint64_t total, double seconds);

 private:
  void Draw(const std::string& text);

  std::uint64_t total_;
  std::atomic<std::uint64_t> read_{0};
  std::thread drawer_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::size_t drawn_ = 0;  // the length of the line on the screen
};

}  // namespace qxtrace
