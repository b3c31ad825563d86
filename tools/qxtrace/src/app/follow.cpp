#include "app/follow.h"

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <new>

#include "app/console.h"
#include "app/output_files.h"
#include "app/read_input.h"
#include "app/run.h"
#include "app/standard_output.h"
#include "input/followed_file.h"
#include "input/line_reader.h"
#include "model/model.h"
#include "parse/trace_parser.h"
#include "report/follow_view.h"
#include "report/report_view.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kInterval = std::chrono::seconds(1);
// The longest wait between two looks at the file.
constexpr auto kPoll = std::chrono::milliseconds(100);

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test must come first: for "a" and ".gz" the position 1 - 3 would wrap to a huge
  // number and compare would throw.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// What the view needs between intervals, and the drawing of each.
class Follower {
 public:
  Follower(const Options& options, const Model& model, TextDecoder& decoder, Console& console,
           const FollowedFile& file, bool screen)
      : options_(options),
        model_(model),
        decoder_(decoder),
        console_(console),
        file_(file),
        screen_(screen),
        start_(Clock::now()),
        lastTick_(start_),
        nextTick_(start_ + kInterval) {
    files_.push_back(options.files.front());
    figures_.file = options.files.front();
  }

  // The file's idle hook: draws each interval's view, waits, and says
  // whether to go on.
  bool Idle(bool waiting) {
    // A request to stop or a failed write ends the following before anything more is drawn.
    if (console_.StopAsked() || failed_) return false;
    Clock::time_point now = Clock::now();
    if (now >= nextTick_) {
      Tick(now);
      // Counts on from the time the tick was due, so that small delays do not add up: due at 5.0 s
      // and drawn at 5.1 s, the next is due at 6.0 s. After a long gap, due at 5.0 s but drawn at
      // 8.3 s, 6.0 s is already past, so the next is due at 9.3 s and the missed intervals are not
      // drawn in a burst.
      nextTick_ += kInterval;
      if (nextTick_ <= now) nextTick_ = now + kInterval;
      if (options_.intervals > 0 && figures_.interval >= options_.intervals) return false;
      if (failed_) return false;
    }
    if (waiting) {
      // Drawing took time, so the clock is read again.
      now = Clock::now();
      const auto untilTick = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick_ - now);
      // With 700 ms to the tick this waits 100 ms, so that the file is looked at again soon; with
      // 40 ms left it waits 40. A tick already overdue gives a wait of 0.
      const auto wait = untilTick < kPoll ? untilTick : std::chrono::milliseconds(kPoll);
      console_.Wait(wait.count() > 0 ? static_cast<int>(wait.count()) : 0);
    }
    return !console_.StopAsked();
  }

  // The file changed under the reading, which ended at `offset`: it is
  // read again from its start, as the next input.
  void Restart(FollowedFile::Change change, std::uint64_t offset) {
    // Assigned, not added: each reading's offsets go on from the end of the one before. After
    // readings of 1000 and 300 bytes `offset` is 1300.
    readBefore_ = offset;
    // The number is taken before the name is added and the notice's after, so both say 2 at the
    // first restart.
    files_.push_back(fmt::format("{} (reading {})", options_.files.front(), files_.size() + 1));
    figures_.restarted = true;
    figures_.notice =
        change == FollowedFile::Change::kTruncated
            ? fmt::format("{} was truncated: read again from its start (reading {})",
                          options_.files.front(), files_.size())
            : fmt::format("{} was replaced by another file: read from its start (reading {})",
                          options_.files.front(), files_.size());
  }

  // What the view says until the next change (empty: nothing).
  void SetNotice(std::string notice) { figures_.notice = std::move(notice); }

  const std::vector<std::string>& Files() const { return files_; }
  // Returns true when standard output could not take an interval's line,
  // with the complaint (none when its reader has gone).
  bool Failed() const { return failed_; }
  const std::string& Complaint() const { return complaint_; }

 private:
  void Tick(Clock::time_point now) {
    ++figures_.interval;
    figures_.seconds = SecondsBetween(start_, now);
    figures_.intervalSeconds = SecondsBetween(lastTick_, now);
    figures_.readings = files_.size();
    figures_.bytes = readBefore_ + file_.Position();
    figures_.intervalRequests = model_.Requests() - figures_.requests;
    figures_.intervalMicros = model_.TotalMicros() - figures_.micros;
    figures_.intervalErrors = model_.Errors() - figures_.errors;
    figures_.requests = model_.Requests();
    figures_.micros = model_.TotalMicros();
    figures_.errors = model_.Errors();
    if (screen_) {
      int columns = 80;
      int rows = 24;
      console_.Size(columns, rows);
      const ReportView view =
          BuildReportView(model_, files_, static_cast<std::size_t>(rows > 0 ? rows : 1), decoder_,
                          OpenRuns::kCounted);
      std::string frame = "\x1b[H";
      const std::vector<std::string> lines = FollowScreen(figures_, view, columns, rows);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        frame += lines[i];
        frame += "\x1b[K";
        if (i + 1 < lines.size()) frame += "\r\n";
      }
      frame += "\x1b[J";
      Console::Write(frame);
    } else {
      const ReportView view =
          BuildReportView(model_, files_, options_.top, decoder_, OpenRuns::kCounted);
      // A reader that went away (a dashboard closed) ends the following,
      // quietly, as a report's end does.
      if (!WriteStandardOutput(FollowJsonLine(figures_, view), complaint_)) failed_ = true;
    }
    lastTick_ = now;
    figures_.restarted = false;
  }

  const Options& options_;
  const Model& model_;
  TextDecoder& decoder_;
  Console& console_;
  const FollowedFile& file_;
  const bool screen_;
  const Clock::time_point start_;
  Clock::time_point lastTick_;
  Clock::time_point nextTick_;
  std::vector<std::string> files_;  // one for each reading
  std::uint64_t readBefore_ = 0;    // bytes of the readings before this one
  FollowFigures figures_;
  bool failed_ = false;
  std::string complaint_;
};

// Waits until the name names a file and opens it. Returns false with the
// complaint in `error` when it is asked to stop first, or when the name
// comes to name something that cannot be opened or followed.
bool WaitForFile(const std::string& path, FollowedFile& file, Follower& follower, bool screen,
                 std::string& error) {
  const std::string waiting =
      fmt::format("{} does not exist yet: waiting for it to be created", InputName(path));
  follower.SetNotice(waiting);
  if (!screen) {
    // Now, not at the end: whoever reads the lines wonders why they stay at 0.
    WriteStandardError(fmt::format("qxtrace --follow: {}\n", waiting));
  }
  for (;;) {
    if (!follower.Idle(true)) {
      error = "does not exist; it was waited for, and nothing was read";
      return false;
    }
    if (file.Open(path, error)) break;
    if (file.Failed() != FollowedFile::Failure::kMissing) return false;
  }
  follower.SetNotice(fmt::format("{} was created: reading it", InputName(path)));
  return true;
}

}  // namespace

int RunFollow(const Options& options, std::string& out, std::string& err) {
  if (options.files.size() != 1 || options.files.front() == "-" ||
      EndsWith(options.files.front(), ".gz")) {
    err +=
        "qxtrace --follow: follows one trace file as the host writes it (not standard input or a "
        ".gz file)\n";
    return 2;
  }
  bool anyFile = !options.jsonLines.empty();
  for (const std::string& path : options.outputFiles) anyFile = anyFile || !path.empty();
  if (anyFile) {
    err += fmt::format(
        "qxtrace --follow: writes the text or JSON report at its end, no {} or --jsonl (run "
        "qxtrace on the file for those)\n",
        FileOptionNames());
    return 2;
  }
  Selection selection;
  if (!BuildSelection(options, selection, err)) return 2;
  const std::string& path = options.files.front();
  FollowedFile file;
  std::string error;
  // What --follow cannot follow is refused as standard input is: nothing
  // of a pipe or a device stays to be read again.
  const auto refuse = [&]() {
    err += fmt::format("qxtrace --follow: {} {} (qxtrace without --follow reads it)\n",
                       InputName(path), error);
    return 2;
  };
  const bool opened = file.Open(path, error);
  if (!opened && file.Failed() == FollowedFile::Failure::kNotAFile) return refuse();
  if (!opened && file.Failed() != FollowedFile::Failure::kMissing) {
    err += fmt::format("qxtrace: {}: {}\n", InputName(path), error);
    return 1;
  }

  Model model(selection, options.top);
  model.SetFindingRules(options.findings);
  model.SetDoubleByteTexts(options.codePage == CodePage::kCp932);
  TextDecoder decoder(options.codePage);
  const bool screen = Console::OutputIsTerminal();
  Console console;
  console.Start(screen);
  Follower follower(options, model, decoder, console, file, screen);
  file.SetIdle([&follower](bool waiting) { return follower.Idle(waiting); });

  // A watcher may start before the host has written anything: it waits
  // for the file, and says so.
  if (!opened && !WaitForFile(path, file, follower, screen, error)) {
    console.Stop();
    if (follower.Failed()) {
      err += follower.Complaint();
      return 1;
    }
    if (file.Failed() == FollowedFile::Failure::kNotAFile) return refuse();
    err += fmt::format("qxtrace: {}: {}\n", InputName(path), error);
    return 1;
  }
  error.clear();

  int code = 0;
  std::uint64_t offset = 0;
  try {
    for (std::uint32_t index = 0;; ++index) {
      model.CountFile();
      TraceParser parser(model, index);
      LineReader reader(file);
      reader.StartAt(offset);
      Line line;
      while (reader.Next(line)) {
        if (line.highBytes) model.CountInvalidBytes(decoder.CountInvalid(line.text));
        parser.Feed(line);
      }
      parser.Finish();
      offset = reader.EndOffset();
      model.ReachOffset(offset);
      if (reader.Failed()) {
        error = reader.Error();
        break;
      }
      const FollowedFile::Change change = file.Changed();
      if (change == FollowedFile::Change::kNone) break;
      follower.Restart(change, offset);
      // The name may name nothing for a moment while the file is replaced.
      bool reopened = file.Reopen(error);
      while (!reopened && follower.Idle(true)) reopened = file.Reopen(error);
      if (!reopened) break;
      error.clear();
    }
  } catch (const std::bad_alloc&) {
    model.ReleaseLookups();
    error = fmt::format(
        "memory ran out after {} lines ({} distinct statements); following stopped there",
        model.Input().lines, model.Statements().size());
  }
  console.Stop();
  if (!error.empty()) {
    err += fmt::format("qxtrace: {}: {} (the report covers what was read before)\n",
                       InputName(path), error);
    code = 1;
  }
  const ReportView view = BuildReportView(model, follower.Files(), options.top, decoder);
  if (follower.Failed()) {
    err += follower.Complaint();
    return 1;
  }
  if (screen)
    out += OutputFormats()[static_cast<std::size_t>(options.format)].report(
        ReportOutput{follower.Files(), FilterText(options), model, view, decoder});
  else
    out += FollowReportLine(view);
  return code;
}

}  // namespace qxtrace
