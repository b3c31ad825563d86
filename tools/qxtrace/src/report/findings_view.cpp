/*
 * Turns the evidence the model keeps into one sorted list of findings. Build goes through the
 * kinds in turn and hands the builder itself to each kind's own Build, which adds findings through
 * Add and fills them in through the reference it gets back. Sorting waits until the last kind has
 * run, and the list is then moved out, so a builder serves for a single Build.
 */
#include "report/findings_view.h"

#include <algorithm>

#include "format/prefix.h"
#include "report/figures.h"
#include "report/report_view.h"

namespace qxtrace {

namespace {

// An index past the list gives an empty name as well: of two files, 1 gives the second name and 2
// gives "".
std::string FileName(const std::vector<std::string>& files, std::uint32_t file) {
  if (files.size() < 2 || file >= files.size()) return std::string();
  return files[file];
}

// What a kind's Build adds its findings to, and reads the model through.
class FindingsBuilder {
 public:
  FindingsBuilder(const Model& model, const std::vector<std::string>& files, TextDecoder& decoder)
      : model_(model), files_(files), decoder_(decoder) {}

  std::vector<FindingView> Build() {
    const FindingRules& rules = model_.Rules();
    FindingKinds::ForEach([&](auto tag) {
      using Kind = typename decltype(tag)::Type;
      // Set before the kind's Build runs, since Add stamps each finding with it.
      kind_ = FindingKinds::KindOf<Kind>();
      Kind::Build(model_.Evidence().Of<Kind>(), rules.Of<Kind>(), *this);
    });
    // std::sort promises no order among equals, so ties go on to the next field: of two findings
    // of 5000 microseconds with counts 3 and 7, the one with 7 comes first.
    std::sort(findings_.begin(), findings_.end(), [](const FindingView& a, const FindingView& b) {
      if (a.totalMicros != b.totalMicros) return a.totalMicros > b.totalMicros;
      if (a.count != b.count) return a.count > b.count;
      if (a.kind != b.kind) return a.kind < b.kind;
      if (a.file != b.file) return a.file < b.file;
      if (a.line != b.line) return a.line < b.line;
      if (a.identity != b.identity) return a.identity < b.identity;
      return a.connection < b.connection;
    });
    // A member is not moved from by a plain return; without std::move the whole list would be
    // copied.
    return std::move(findings_);
  }

  // ---- For the kinds' Build
  const std::deque<StatementStats>& Statements() const { return model_.Statements(); }
  const std::vector<ConnectionStats>& Connections() const { return model_.Connections(); }
  std::vector<ErrorGroup> ErrorGroups() const { return model_.ErrorGroups(); }

  // A finding of the kind being built, of the count, time and place of `tally`.
  FindingView& Add(const EvidenceTally& tally) {
    FindingView finding;
    finding.kind = kind_;
    finding.count = tally.count;
    finding.totalMicros = tally.micros;
    finding.file = FileName(files_, tally.file);
    finding.line = tally.line;
    finding.identity = FindingKindName(kind_);
    findings_.push_back(std::move(finding));
    // Good only until the next Add, whose push_back may move the findings elsewhere.
    return findings_.back();
  }
  // `identifies`: the statement is what the finding is about.
  void NameStatement(FindingView& finding, std::uint32_t statement, bool identifies = true) {
    // The finding then keeps hasStatement false and an identity of its kind alone. Any other
    // number is used as an index unchecked.
    if (statement == kNoStatement) return;
    const KeptText& fingerprint = model_.Statements()[statement].fingerprint;
    finding.hasStatement = true;
    finding.statement = ShownText(decoder_, fingerprint);
    // A statement shown only as an example stays out of the identity, so that another example does
    // not make it another finding.
    if (!identifies) return;
    finding.identity += '\n';
    finding.identity += IdentityOf(fingerprint);
  }
  void NameConnection(FindingView& finding, std::uint32_t connection) {
    finding.hasConnection = true;
    finding.connection = AddressText(model_.Connections()[connection].address);
  }
  std::string Shown(const KeptText& text) { return ShownText(decoder_, text); }
  std::string Shortened(const std::string& text, std::size_t limit) const {
    return ShortenedText(text, limit, "...");
  }

 private:
  const Model& model_;
  const std::vector<std::string>& files_;
  TextDecoder& decoder_;
  FindingKind kind_{};
  std::vector<FindingView> findings_;
};

}  // namespace

std::vector<FindingView> BuildFindings(const Model& model, const std::vector<std::string>& files,
                                       TextDecoder& decoder) {
  return FindingsBuilder(model, files, decoder).Build();
}

}  // namespace qxtrace
