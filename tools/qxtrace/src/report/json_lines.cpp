#include "report/json_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <random>

#include "input/file_names.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

// What a spool that cannot be written says: its folder is to blame, not
// the output file.
std::string SpoolComplaint(const std::string& folder, const std::string& reason) {
  return "the folder for temporary files " + folder +
         ", where the lines of pieces read on several threads wait: " + reason +
         " (TMPDIR, or TMP on Windows, names another; -j 1 needs none)";
}

constexpr std::size_t kFlush = std::size_t(1) << 20;
// A spool waits with what it has not written yet: little, for each piece.
constexpr std::size_t kSpoolFlush = std::size_t(64) << 10;

// The system's folder for temporary files, or false with the complaint.
bool SpoolFolder(std::filesystem::path& folder, std::string& error) {
  std::error_code failure;
  folder = std::filesystem::temp_directory_path(failure);
  if (!failure) return true;
    // The folder it looked for, named as the library looks for it.
#ifdef _WIN32
  const char* names[] = {"TMP", "TEMP", "USERPROFILE"};
#else
  const char* names[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};
#endif
  std::string named = "/tmp";
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      named = value;
      break;
    }
  }
  error = SpoolComplaint(named, failure.message());
  return false;
}

// A name for a spool in that folder.
std::string SpoolPath(const std::filesystem::path& folder, std::size_t count) {
  static const unsigned run = std::random_device{}();
  return NameOf(folder /
                ("qxtrace-" + std::to_string(run) + "-" + std::to_string(count) + ".part"));
}

// What a spool holds before each line: its key, its request's line and
// where its number goes in the text (both numbered in the piece), whether
// it holds a mark, and its length.
struct SpoolHeader {
  std::uint64_t line;
  std::uint64_t order;
  std::uint64_t requestLine;
  std::uint32_t linePlace;
  std::uint32_t length;
  std::uint8_t step;
  std::uint8_t marked;
};

}  // namespace

// The lines of one piece, in a file of their own until they are written.
class JsonLinesWriter::Spool : public RequestSink {
 public:
  Spool(const std::filesystem::path& folder, std::size_t count,
        const std::vector<std::string>& files, CodePage page)
      : path_(SpoolPath(folder, count)), format_(files, page) {
    file_ = OpenNamedStream(path_, "w+b");
    if (file_ == nullptr) error_ = SpoolComplaint(NameOf(folder), std::strerror(errno));
    folder_ = NameOf(folder);
  }
  ~Spool() override {
    if (file_ != nullptr) std::fclose(file_);
    RemoveNamedFile(path_);
  }

  void OnRequest(const Model& model, const RequestFacts& request,
                 std::uint32_t statement) override {
    line_.clear();
    std::size_t linePlace = 0;
    const bool marked = format_.Append(model, request, statement, line_, &linePlace);
    const LineKey key = KeyOf(request);
    SpoolHeader header{key.line,
                       key.order,
                       request.line,
                       static_cast<std::uint32_t>(linePlace),
                       static_cast<std::uint32_t>(line_.size()),
                       key.step,
                       marked ? std::uint8_t(1) : std::uint8_t(0)};
    out_.append(reinterpret_cast<const char*>(&header), sizeof header);
    out_ += line_;
    if (out_.size() >= kSpoolFlush) Flush();
  }

  // Writes what is buffered; returns false with `error` after a failure.
  bool Flush() {
    if (file_ != nullptr && !out_.empty() && error_.empty() &&
        (std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size() ||
         std::fflush(file_) != 0)) {
      error_ = SpoolComplaint(folder_, std::strerror(errno));
    }
    out_.clear();
    return error_.empty();
  }
  std::FILE* File() { return file_; }
  const std::string& Error() const { return error_; }
  std::string Unreadable() const {
    return SpoolComplaint(folder_, "a piece's lines could not be read back");
  }

 private:
  std::string path_;
  std::string folder_;
  JsonLineFormat format_;
  std::FILE* file_ = nullptr;
  std::string error_;
  std::string line_;
  std::string out_;
};

JsonLinesWriter::JsonLinesWriter(const std::vector<std::string>& files, CodePage page)
    : page_(page), format_(files_, page) {
  for (const std::string& name : files) {
    files_.push_back(EscapeUnsafeInJson(
        nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
}

JsonLinesWriter::~JsonLinesWriter() {
  std::string ignored;
  if (file_ != nullptr) Close(ignored);
}

bool JsonLinesWriter::Open(const std::string& path, bool pieces, std::string& error) {
  if (pieces) {
    // The spools' folder is checked before any reading, as the file is.
    if (!SpoolFolder(spoolFolder_, error)) return false;
    Spool probe(spoolFolder_, spoolCount_++, files_, page_);
    if (!probe.Flush() || probe.File() == nullptr) {
      error = probe.Error();
      return false;
    }
  }
  file_ = OpenNamedStream(path, "wb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

void JsonLinesWriter::Fail(std::string error) {
  if (!failed_) error_ = std::move(error);
  failed_ = true;
}

void JsonLinesWriter::Write(const char* bytes, std::size_t size) {
  out_.append(bytes, size);
  if (out_.size() < kFlush) return;
  if (!failed_ && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size())
    Fail(std::strerror(errno));
  out_.clear();
}

bool JsonLinesWriter::Close(std::string& error) {
  if (!failed_ && !out_.empty() && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) {
    Fail(std::strerror(errno));
  }
  out_.clear();
  // The last bytes may fail only as the file closes (a full disk).
  if (std::fclose(file_) != 0) Fail(std::strerror(errno));
  file_ = nullptr;
  if (failed_) error = error_;
  return !failed_;
}

void JsonLinesWriter::OnRequest(const Model& model, const RequestFacts& request,
                                std::uint32_t statement) {
  line_.clear();
  format_.Append(model, request, statement, line_);
  if (inHandoff_) {
    held_.push_back(Held{KeyOf(request), line_});
  } else {
    Write(line_.data(), line_.size());
  }
}

RequestSink* JsonLinesWriter::SinkFor(std::size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto spool = std::make_unique<Spool>(spoolFolder_, spoolCount_++, files_, page_);
  RequestSink* sink = spool.get();
  spools_[index] = std::move(spool);
  return sink;
}

void JsonLinesWriter::BeforeHandoff(std::size_t) { inHandoff_ = true; }

void JsonLinesWriter::AfterHandoff(std::size_t index, const Model& merged,
                                   const std::vector<std::uint32_t>& statements, bool readAgain,
                                   std::uint64_t linesBefore) {
  inHandoff_ = false;
  std::unique_ptr<Spool> spool;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = spools_.find(index);
    if (found != spools_.end()) {
      spool = std::move(found->second);
      spools_.erase(found);
    }
  }
  std::stable_sort(held_.begin(), held_.end(),
                   [](const Held& a, const Held& b) { return a.key < b.key; });
  std::size_t next = 0;
  // The piece's own lines, unless the merged parser read the piece again
  // and completed every request itself.
  if (spool != nullptr && !readAgain && spool->Flush() && spool->File() != nullptr) {
    std::FILE* in = spool->File();
    std::rewind(in);
    SpoolHeader header;
    std::string spooled;
    std::string text;
    while (std::fread(&header, sizeof header, 1, in) == 1) {
      spooled.resize(header.length);
      if (header.length > 0 && std::fread(&spooled[0], 1, header.length, in) != header.length)
        break;
      // The line numbers in the input's numbers.
      const LineKey key{header.line + linesBefore, header.step, header.order};
      text.assign(spooled, 0, header.linePlace);
      fmt::format_to(std::back_inserter(text), "{}", header.requestLine + linesBefore);
      text.append(spooled, header.linePlace, std::string::npos);
      for (; next < held_.size() && held_[next].key < key; ++next)
        Write(held_[next].text.data(), held_[next].text.size());
      if (!header.marked) {
        Write(text.data(), text.size());
        continue;
      }
      // The statement of the run the piece carried, known now.
      const std::size_t mark = text.find(kMark);
      std::uint32_t connection = 0;
      std::memcpy(&connection, text.data() + mark + 1, 4);
      const std::uint32_t statement =
          connection < statements.size() ? statements[connection] : kNoStatement;
      const std::string& members = format_.StatementMembers(merged, statement);
      Write(text.data(), mark);
      Write(members.data(), members.size());
      Write(text.data() + mark + 5, text.size() - mark - 5);
    }
    if (std::ferror(in)) Fail(spool->Unreadable());
  } else if (spool != nullptr && !spool->Error().empty()) {
    Fail(spool->Error());
  }
  for (; next < held_.size(); ++next) Write(held_[next].text.data(), held_[next].text.size());
  held_.clear();
}

}  // namespace qxtrace
