/*
 * Does the bookkeeping shared by the kinds of finding: tallies that remember their earliest place,
 * failure groups that remember their latest, and the test for a changing statement. Both records
 * compare places with PlaceBefore, by file and then by line, so the place kept doesn't depend on
 * the order of the calls.
 */
#include "model/finding_evidence.h"

#include "model/saturating.h"

namespace qxtrace {

namespace {

// Only `text` is folded to upper case, so `word` must be given in capitals.
bool SameWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  if (text.size() == word.size()) return true;
  // The word must end here: "INSERT(" matches, "INSERTED" does not, and bytes from 0x80 up count
  // as part of a word.
  const unsigned char next = static_cast<unsigned char>(text[word.size()]);
  return !((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
           (next >= '0' && next <= '9') || next == '_' || next >= 0x80);
}

}  // namespace

void EvidenceTally::Add(std::uint64_t more, std::uint64_t moreMicros, std::uint32_t atFile,
                        std::uint64_t atLine) {
  if (more == 0) return;
  // While the count is 0 the place means nothing, so the first addition sets it; this must run
  // before the count grows.
  if (count == 0 || PlaceBefore(atFile, atLine, file, line)) {
    file = atFile;
    line = atLine;
  }
  count += more;
  AddSaturating(micros, moreMicros);
}

void FailureEvidence::Add(std::uint64_t requestMicros, std::uint64_t statementKey,
                          std::uint32_t file, std::uint64_t line) {
  AddSaturating(micros, requestMicros);
  if (PlaceBefore(lastFile, lastLine, file, line)) {
    lastFile = file;
    lastLine = line;
  }
  ++statements[statementKey];
}

bool IsChangeStatement(std::string_view fingerprint) {
  std::size_t at = 0;
  while (at < fingerprint.size() && (fingerprint[at] == ' ' || fingerprint[at] == '(')) ++at;
  const std::string_view text = fingerprint.substr(at);
  return SameWord(text, "INSERT") || SameWord(text, "UPDATE") || SameWord(text, "DELETE");
}

}  // namespace qxtrace
