/*
 * Draws a progress line on standard error from a thread of its own, using the byte count in read_.
 * Start launches the thread, which shows nothing during the first second and then redraws every
 * 250 ms. Stop, which the destructor calls too, ends the thread and wipes the line.
 */
#include "app/progress_line.h"

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <system_error>

#include "report/safe_text.h"

#ifdef _WIN32
#include <io.h>
#define QX_ISATTY _isatty
#define QX_FILENO _fileno
#else
#include <unistd.h>
#define QX_ISATTY isatty
#define QX_FILENO fileno
#endif

namespace qxtrace {

namespace {

constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kEvery = std::chrono::milliseconds(250);

// Rounds to the nearest: 1499999 bytes give 1, 1500000 give 2.
std::string Megabytes(std::uint64_t bytes) { return fmt::format("{}", (bytes + 500000) / 1000000); }

}  // namespace

bool StandardErrorIsTerminal() { return QX_ISATTY(QX_FILENO(stderr)) != 0; }

ProgressLine::ProgressLine(std::uint64_t total) : total_(total) {}

ProgressLine::~ProgressLine() { Stop(); }

std::string ProgressLine::Text(std::uint64_t read, std::uint64_t total, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(read) / 1e6 / seconds : 0;
  if (total == 0) return fmt::format("qxtrace: {} MB read, {:.0f} MB/s", Megabytes(read), rate);
  // A file that grows may be read past `total`; the cap keeps the share at 100% and the
  // subtraction below from wrapping.
  const std::uint64_t shown = read < total ? read : total;
  std::string text = fmt::format("qxtrace: {} of {} MB ({}%), {:.0f} MB/s", Megabytes(shown),
                                 Megabytes(total), shown * 100 / total, rate);
  if (rate > 0) {
    // With 400 of 1000 MB read in 4 s the rate is 100 MB/s, so 6 s are left, shown as 0:06.
    const auto left =
        static_cast<std::uint64_t>(static_cast<double>(total - shown) / 1e6 / rate + 0.5);
    text += fmt::format(", {}:{:02} left", left / 60, left % 60);
  }
  return text;
}

void ProgressLine::Draw(const std::string& text) {
  const std::string shown = SafeText(text);
  std::string line = "\r" + shown;
  // Spaces cover the rest of a longer line drawn before.
  if (shown.size() < drawn_) line.append(drawn_ - shown.size(), ' ');
  drawn_ = shown.size();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ProgressLine::Start() {
  const auto started = std::chrono::steady_clock::now();
  try {
    drawer_ = std::thread([this, started] {
      std::unique_lock<std::mutex> lock(mutex_);
      // True when Stop came within the first second: a short run draws nothing.
      if (stop_.wait_for(lock, kFirstAfter, [this] { return stopping_; })) return;
      do {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Relaxed is enough, as the count is only shown and guards no other data.
        Draw(Text(read_.load(std::memory_order_relaxed), total_, seconds));
      } while (!stop_.wait_for(lock, kEvery, [this] { return stopping_; }));
    });
  } catch (const std::system_error&) {
    // The system refused a thread (a limit on processes): the run goes on
    // without the line.
  }
}

void ProgressLine::Stop() {
  // Nothing to do when no thread was started or it has already been joined.
  if (!drawer_.joinable()) return;
  {
    // Set under the mutex so that the thread cannot miss it between its test and its sleep. The
    // lock must be gone before the join, as the thread needs it to wake.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  drawer_.join();
  // The thread has ended, so drawn_ is read without the lock.
  if (drawn_ > 0) {
    const std::string wipe = "\r" + std::string(drawn_, ' ') + "\r";
    std::fwrite(wipe.data(), 1, wipe.size(), stderr);
    std::fflush(stderr);
    drawn_ = 0;
  }
}

}  // namespace qxtrace
