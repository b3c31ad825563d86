/*
 * Builds one JSON object per request straight into the caller's string, in a fixed order of
 * members. The statement's part is made once for each statement and reused, since many requests
 * can share it. Two parts can be left for later: the line number, whose offset is handed back, and
 * a carried run's statement, for which a mark is written.
 */
#include "report/json_line_format.h"

#include <cstring>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "model/fingerprint.h"
#include "report/report_view.h"
#include "report/safe_text.h"

namespace qxtrace {

namespace {

// A text as a JSON string; a stray invalid UTF-8 sequence is replaced.
const std::string kVersionMember =
    fmt::format(",\"fingerprint_version\":{}}}\n", kFingerprintVersion);

std::string JsonString(const std::string& text) {
  return EscapeUnsafeInJson(
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

// The cache is keyed by the id alone, so one object must serve models whose ids agree. A later
// call may resize the cache, so use the returned reference before calling again.
const std::string& JsonLineFormat::StatementMembers(const Model& model, std::uint32_t statement) {
  if (statement == kNoStatement || statement == kCarriedStatement) return none_;
  if (statement >= statements_.size()) statements_.resize(std::size_t(statement) + 1);
  std::string& members = statements_[statement];
  if (members.empty()) {
    const StatementStats& stats = model.Statements()[statement];
    members =
        fmt::format("\"fingerprint\":{},\"fingerprint_hash\":\"{:016x}\"",
                    JsonString(ShownText(decoder_, stats.fingerprint)), stats.fingerprintHash);
  }
  return members;
}

// The offset counts from the start of `out`, so it is a place within the line only if `out` was
// empty on entry.
bool JsonLineFormat::Append(const Model& model, const RequestFacts& request,
                            std::uint32_t statement, std::string& out, std::size_t* linePlace) {
  auto into = std::back_inserter(out);
  const std::uint64_t address = model.Connections()[request.connection].address;
  fmt::format_to(into, "{{\"file\":{},\"line\":", files_[request.file]);
  if (linePlace != nullptr)
    *linePlace = out.size();
  else
    fmt::format_to(into, "{}", request.line);
  fmt::format_to(into, ",\"connection\":\"{:x}\",\"title\":\"{}\",\"ms\":", address,
                 TitleAt(request.title).name);
  if (request.timed) {
    // Whole microseconds keep this exact: 1234567 gives 1234.567, and 42 gives 0.042.
    fmt::format_to(into, "{}.{:03},", request.micros / 1000, request.micros % 1000);
  } else {
    out += "null,";
  }
  const bool marked = statement == kCarriedStatement;
  // JSON escapes control characters inside strings, so the first raw kMark byte in a line is this
  // one. The id is copied in the machine's own byte order and must be read back likewise.
  if (marked) {
    out += kMark;
    char id[4];
    std::memcpy(id, &request.connection, 4);
    out.append(id, 4);
  } else {
    out += StatementMembers(model, statement);
  }
  fmt::format_to(into, ",\"rows\":{},\"affected\":{},\"code\":", request.rows, request.affected);
  if (request.error != nullptr) {
    fmt::format_to(into, "{},\"dbms_code\":", request.error->code);
    if (request.error->hasDbmsCode) {
      fmt::format_to(into, "{}", request.error->dbmsCode);
    } else {
      out += "null";
    }
  } else {
    out += "null,\"dbms_code\":null";
  }
  // Which rules made the fingerprint and its hash, for a fleet's table.
  out += kVersionMember;
  return marked;
}

}  // namespace qxtrace
