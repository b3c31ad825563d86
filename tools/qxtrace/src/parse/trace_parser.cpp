#include "parse/trace_parser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/prefix.h"
#include "model/saturating.h"

namespace qxtrace {

namespace {

// A statement text longer than this is fingerprinted cut: memory stays
// bounded, whatever a text holds. Four times the fingerprint's own limit,
// which is cut after blanks and comments collapse, so that long texts that
// differ only in their layout still reach it. Once fingerprinted, only its
// kept start (model/kept_text.h) stays, for the example.
constexpr std::size_t kTextLimit = std::size_t(4) << 20;
// A title line's own text, kept to know a reopened line again.
constexpr std::size_t kArgumentsLimit = 512;

bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && std::memcmp(text.data(), head.data(), head.size()) == 0;
}

// "TITLE: arguments", "CONNECT TO dbms:", "DIALOG CONNECT[ TO dbms]:" and
// " UNIQUE KEY CHECK: ...": finds the title and the text after it.
bool MatchTitleLine(std::string_view body, TitleId& title, std::string_view& arguments) {
  if (body.empty() || !((body[0] >= 'A' && body[0] <= 'Z') || body[0] == ' ')) return false;
  if (StartsWith(body, "CONNECT TO ") && body.back() == ':') {
    title = ConnectTitle();
    arguments = body.substr(11, body.size() - 12);
    return true;
  }
  if (StartsWith(body, "DIALOG CONNECT")) {
    const std::string_view rest = body.substr(14);
    if (rest == ":") {
      title = DialogConnectTitle();
      arguments = std::string_view();
      return true;
    }
    if (StartsWith(rest, " TO ") && rest.back() == ':') {
      title = DialogConnectTitle();
      arguments = rest.substr(4, rest.size() - 5);
      return true;
    }
  }
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = body.substr(0, colon);
  if (!name.empty() && name[0] == ' ') name.remove_prefix(1);
  const TitleId found = FindTitle(name);
  if (found == kNoTitle || found == MessageTitle()) return false;
  title = found;
  arguments = body.substr(colon + 1);
  if (!arguments.empty() && arguments[0] == ' ') arguments.remove_prefix(1);
  return true;
}

// Compares `length` bytes (5 to 20, as a prefix has) in two or three
// word-sized steps rather than a call.
inline bool SamePrefix(const char* a, const char* b, std::size_t length) {
  std::uint64_t x;
  std::uint64_t y;
  if (length < 8) return std::memcmp(a, b, length) == 0;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  if (x != y) return false;
  if (length > 16) {
    std::memcpy(&x, a + 8, 8);
    std::memcpy(&y, b + 8, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, a + length - 8, 8);
  std::memcpy(&y, b + length - 8, 8);
  return x == y;
}

// Compares `length` bytes, at most 48 (a title with its colon), a word at
// a time rather than by a call.
inline bool SameShortBytes(const char* a, const char* b, std::size_t length) {
  if (length < 8) {
    if (length < 4) return std::memcmp(a, b, length) == 0;
    std::uint32_t u;
    std::uint32_t v;
    std::memcpy(&u, a, 4);
    std::memcpy(&v, b, 4);
    if (u != v) return false;
    std::memcpy(&u, a + length - 4, 4);
    std::memcpy(&v, b + length - 4, 4);
    return u == v;
  }
  std::uint64_t x;
  std::uint64_t y;
  for (std::size_t at = 0; at + 8 < length; at += 8) {
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, a + length - 8, 8);
  std::memcpy(&y, b + length - 8, 8);
  return x == y;
}

void AppendBounded(std::string& to, std::string_view text, std::size_t limit) {
  if (to.size() >= limit) return;
  to.append(text.substr(0, limit - to.size()));
}

}  // namespace

TraceParser::TraceParser(Model& model, std::uint32_t file) : model_(model), file_(file) {}

TraceParser::TraceParser(Model& model, std::uint32_t file, const PieceStart& start)
    : model_(model), file_(file), piece_(std::make_unique<PieceBook>(start)) {}

const PieceHeads& TraceParser::Heads() const {
  static const PieceHeads none;
  return piece_ != nullptr ? piece_->heads : none;
}

// ---- Lines

// The lines that make up most of a trace, a fetch with its timing and the
// row it fetched, read with what FeedPrefixed and FeedBody would do to
// them and nothing else: a line of the connection of the line before,
// which waits for nothing (no text, no reopened line, no end), that is
// the title of the line before with a timing right after it, or a row (a
// tab first) with no piece at its end. Returns false, having done nothing,
// for any other line.
inline bool TraceParser::FeedCommonLine(const Line& line, std::string_view body) {
  ConnectionParse* const c = lastConnection_;
  if (c == nullptr || lastAddress_ != prefixAddress_ || between_.textConnection != nullptr ||
      between_.heldError.connection != nullptr || body.empty()) {
    return false;
  }
  const OpenRequest& r = c->request;
  if (c->awaiting != Awaiting::kNothing || c->ending || (r.open && !r.timed)) return false;
  if (body[0] == '\t') {
    // A row: FeedDetail's first case, when no piece ends the line.
    if (MayEndInPiece(body)) {
      std::string_view rest = body;
      if (TakeSuffixPieces(rest, pieces_, kMaxPieces) != 0) return false;
    }
    if (piece_ != nullptr) StartGroup(*c);
    between_.continuesConnection = c;
    between_.continues = Continues::kOtherText;
    return true;
  }
  // The title of the line before, and a timing right after it.
  if (titleLength_ == 0 || body.size() <= titleLength_ ||
      !SameShortBytes(body.data(), titleText_, titleLength_)) {
    return false;
  }
  Timing& timing = pieces_[0].timing;
  if (TimingAtEnd(body, timing) != body.size() - titleLength_) return false;
  if (piece_ != nullptr) StartGroup(*c);
  between_.continuesConnection = c;
  OpenTitled(*c, titleId_, std::string_view(), true, line.number);
  // The request just opened takes the timing, as ApplyPieces gives it.
  c->request.timed = true;
  c->request.micros = timing.micros;
  between_.continues = Continues::kNothing;
  return true;
}

void TraceParser::Feed(const Line& line) {
  if (countLines_) model_.CountLine();
  closedLine_ = line.number;
  closedStep_ = 0;
  const std::string_view text = line.text;
  // Most lines repeat the prefix of the line before, with nothing held for
  // the lines before them: FeedOrdinary's first step, taken here.
  if (between_.bannerLines == 0 && between_.pendingEmpty == nullptr &&
      (piece_ == nullptr || !piece_->beforeFirstGroup) && prefixLength_ > 0 &&
      text.size() >= prefixLength_ && SamePrefix(text.data(), prefix_, prefixLength_)) {
    closedStep_ = 1;
    lineOffset_ = line.offset;
    if (FeedCommonLine(line, text.substr(prefixLength_))) {
      between_.lastCrlf = line.crlf;
      return;
    }
  }
  if (piece_ != nullptr && piece_->beforeFirstGroup) {
    std::uint64_t address = 0;
    std::string_view body;
    if (!SplitPrefix(text, address, body)) return;
    piece_->beforeFirstGroup = false;
  }
  if (between_.bannerLines > 0) {
    if (between_.bannerLines == 1 && IsBannerText(text)) {
      between_.held[1].Hold(line);
      between_.bannerLines = 2;
      return;
    }
    if (between_.bannerLines == 2 && IsBannerRule(text)) {
      // A banner. It starts no connection by itself: the connection it
      // announces starts at its connect line (or fails in the "not
      // supported" line), and other connections may write before that.
      between_.bannerLines = 0;
      FinishText();
      CountHeldError();
      between_.continues = Continues::kNothing;
      // A group ends: the banner's lines and those after it have no connection.
      if (piece_ != nullptr) {
        piece_->EndRange(between_.held[0].offset, between_.held[0].number, true);
        piece_->groupOwner = nullptr;
      }
      return;
    }
    ReplayHeldBanner();
  }
  if (between_.pendingEmpty != nullptr) {
    ErrorLine error;
    if (ParseErrorLine(text, error)) {
      ConnectionParse& c = *between_.pendingEmpty;
      between_.pendingEmpty = nullptr;
      closedStep_ = 1;
      FeedError(c, error, line.number);
      between_.lastCrlf = line.crlf;
      return;
    }
    FlushPendingEmpty();
  }
  if (text.size() == 55 && text[0] == '/' && IsBannerRule(text)) {
    between_.held[0].Hold(line);
    between_.bannerLines = 1;
    return;
  }
  closedStep_ = 1;
  FeedOrdinary(line);
}

void TraceParser::ReplayHeldBanner() {
  const int held = between_.bannerLines;
  between_.bannerLines = 0;
  for (int i = 0; i < held; ++i) {
    Line line;
    line.text = between_.held[i].text;
    line.number = between_.held[i].number;
    line.offset = between_.held[i].offset;
    line.crlf = between_.held[i].crlf;
    FeedOrdinary(line);
  }
}

void TraceParser::FlushPendingEmpty() {
  ConnectionParse& c = *between_.pendingEmpty;
  between_.pendingEmpty = nullptr;
  // A request it opens starts at the empty line, whatever line is read now.
  lineOffset_ = between_.pendingEmptyOffset;
  FeedEmptyBody(c, false, between_.pendingEmptyNumber);
}

void TraceParser::FeedOrdinary(const Line& line) {
  lineOffset_ = line.offset;
  // A text on a line too long to keep whole is as long as the whole line.
  lineDropped_ = line.cut && line.length > line.text.size() ? line.length - line.text.size() : 0;
  const std::string_view text = line.text;
  std::uint64_t address = 0;
  std::string_view body;
  // Most lines repeat the prefix of the line before: compare it whole.
  if (prefixLength_ > 0 && text.size() >= prefixLength_ &&
      SamePrefix(text.data(), prefix_, prefixLength_)) {
    const std::string_view rest = text.substr(prefixLength_);
    if (!FeedCommonLine(line, rest)) FeedPrefixed(line, prefixAddress_, rest);
  } else if (SplitPrefix(text, address, body)) {
    prefixLength_ = text.size() - body.size();
    std::memcpy(prefix_, text.data(), prefixLength_);
    prefixAddress_ = address;
    FeedPrefixed(line, address, body);
  } else {
    FeedUnprefixed(line);
  }
  lineDropped_ = 0;
  between_.lastCrlf = line.crlf;
}

void TraceParser::FeedUnprefixed(const Line& line) {
  std::string_view text = line.text;
  if (line.unended && IsCutPrefix(text)) {
    // The input ends inside a line's prefix (its writer stopped there): the
    // start of a line nothing can be known of, not more of the text before.
    FinishText();
    CountHeldError();
    between_.continues = Continues::kNothing;
    if (Model* sink = GroupSink()) sink->CountUnparsedLine();
    return;
  }
  if (IsClockLine(text)) {
    // A clock line (CLOCK 1) stands before a request's first output: no
    // request, no unparsed line, and the end of any text before it, as
    // another connection's line would be (a request whose timing was still
    // to come has it on a reopened line).
    FinishText();
    CountHeldError();
    between_.continues = Continues::kNothing;
    return;
  }
  if (between_.continues == Continues::kStatementText && between_.textConnection != nullptr) {
    // A line break inside the statement text.
    ConnectionParse& c = *between_.textConnection;
    const int count = TakeSuffixPieces(text, pieces_, kMaxPieces);
    const std::string_view lineEnd = between_.lastCrlf ? "\r\n" : "\n";
    AppendBounded(c.text, lineEnd, kTextLimit);
    AppendBounded(c.text, text, kTextLimit);
    c.textBytes += lineEnd.size() + text.size() + lineDropped_;
    ApplyPieces(&c, pieces_, count, false, line.number);
    if (count > 0) between_.continues = Continues::kNothing;
    return;
  }
  FinishText();
  if (text.empty()) return;  // the file's first line, a blank line in a text
  if (IsUnsupportedDbmsLine(text)) {
    // The connection the banner announced failed before its first request:
    // the host's request got return code 999 and this text.
    CountHeldError();
    between_.continues = Continues::kNothing;
    CollapsedText collapsed;
    collapsed.Add(text, false);
    KeptText kept;
    collapsed.KeepInto(kept);
    ErrorFacts error;
    error.code = 999;
    error.hasDbmsCode = true;
    error.dbmsCode = -1;
    error.text = &kept;
    error.file = file_;
    error.line = line.number;
    if (Model* sink = GroupSink()) sink->OnErrorOutsideRequest(kNoConnection, error);
    return;
  }
  ConnectionParse* c = between_.continuesConnection;
  if (between_.continues == Continues::kErrorText && c != nullptr) {
    // The driver's error text goes on: the whole line is more of it.
    HeldError& held = between_.heldError;
    if (held.connection == c) {
      held.text.Add(text, true);
    } else {
      c->request.errorText.Add(text, true);
    }
    return;
  }
  if (between_.continues != Continues::kNothing && c != nullptr) {
    // A procedure's parameter lines, or a value or a message that holds a
    // line break.
    const int count = TakeSuffixPieces(text, pieces_, kMaxPieces);
    ApplyPieces(c, pieces_, count, false, line.number);
    if (count > 0) between_.continues = Continues::kNothing;
    return;
  }
  if (Model* sink = GroupSink()) sink->CountUnparsedLine();
  const int count = TakeSuffixPieces(text, pieces_, kMaxPieces);
  ApplyPieces(nullptr, pieces_, count, false, line.number);
}

void TraceParser::FeedPrefixed(const Line& line, std::uint64_t address, std::string_view body) {
  FinishText();
  CountHeldError();
  ConnectionParse& c = ConnectionAt(address, line.number);
  const int count = TakeSuffixPieces(body, pieces_, kMaxPieces);
  if (body.empty() && count == 0) {
    // Either the first line of an error or an empty text: the next line
    // tells.
    between_.pendingEmpty = &c;
    between_.pendingEmptyNumber = line.number;
    between_.pendingEmptyOffset = line.offset;
    between_.continues = Continues::kNothing;
    return;
  }
  FeedBody(c, body, pieces_, count, line.number);
}

void TraceParser::FeedBody(ConnectionParse& c, std::string_view body, const SuffixPiece* pieces,
                           int count, std::uint64_t number) {
  between_.continuesConnection = &c;
  if (c.request.open && !c.request.timed && !c.untitledLast &&
      ((HasTimingOrLength(pieces, count) && IsReopenedLine(c, body)) ||
       IsReopenedLengthLine(c, body))) {
    // The rest of the open request, on a line of its own.
    if (c.awaiting != Awaiting::kText) c.awaiting = Awaiting::kNothing;
    ApplyPieces(&c, pieces, count, true, number);
    between_.continues = Continues::kNothing;
    return;
  }
  if (c.ending) {
    EndConnection(c);
    StartConnection(c, number);
  }
  if (c.awaiting == Awaiting::kText ||
      (c.awaiting == Awaiting::kMaybeText && !IsRequestLine(body))) {
    StartText(c, body);
    ApplyPieces(&c, pieces, count, false, number);
    between_.continues = count > 0 ? Continues::kNothing : Continues::kStatementText;
    return;
  }
  if (c.awaiting == Awaiting::kMaybeText) c.awaiting = Awaiting::kNothing;
  if (body.empty() && count > 0 && !HasTimingOrLength(pieces, count)) {
    // Labels alone on a line of their own: requests that wrote nothing
    // before the driver call, after another connection's line.
    CloseRequest(c);
    c.untitledLast = true;
    ApplyPieces(&c, pieces, count, false, number);
    between_.continues = Continues::kNothing;
    return;
  }
  if (body.empty()) {
    FeedEmptyBody(c, count > 0, number);
    ApplyPieces(&c, pieces, count, false, number);
    if (count > 0) between_.continues = Continues::kNothing;
    return;
  }
  TitleId title = kNoTitle;
  std::string_view arguments;
  if (MatchRepeatedTitle(body, title, arguments) || MatchTitleLine(body, title, arguments)) {
    if (title != ConnectTitle() && title != DialogConnectTitle())
      RememberTitle(body, title, arguments);
    OpenTitled(c, title, arguments, count > 0, number);
    ApplyPieces(&c, pieces, count, false, number);
    if (count > 0)
      between_.continues = Continues::kNothing;
    else if (TitleAt(title).flags & kProcedureCall)
      between_.continues = Continues::kProcedureParameters;
    else
      between_.continues = Continues::kOtherText;
    return;
  }
  if (c.awaiting == Awaiting::kConnectDetails && !IsConnectParameterLine(body))
    c.awaiting = Awaiting::kNothing;
  if (FeedDetail(c, body, number)) {
    ApplyPieces(&c, pieces, count, false, number);
    if (count > 0) between_.continues = Continues::kNothing;
    return;
  }
  // A line of no known shape: a host's message, a request of its own.
  CloseRequest(c);
  OpenRequestOf(c, MessageTitle(), number);
  AppendBounded(c.request.arguments, body, kArgumentsLimit);
  ApplyPieces(&c, pieces, count, false, number);
  between_.continues = count > 0 ? Continues::kNothing : Continues::kOtherText;
}

void TraceParser::FeedEmptyBody(ConnectionParse& c, bool hasPieces, std::uint64_t number) {
  between_.continuesConnection = &c;
  between_.continues = Continues::kOtherText;
  if (c.ending) {
    EndConnection(c);
    StartConnection(c, number);
  }
  if (c.awaiting == Awaiting::kText || c.awaiting == Awaiting::kMaybeText) {
    StartText(c, std::string_view());
    between_.continues = Continues::kStatementText;
    return;
  }
  c.awaiting = Awaiting::kNothing;
  // A fetch's row line without columns.
  if (!hasPieces && c.request.open && !c.untitledLast &&
      (TitleAt(c.request.title).flags & kFetch) && !c.request.errorLine) {
    return;
  }
  CloseRequest(c);
  OpenRequestOf(c, MessageTitle(), number);
}

bool TraceParser::FeedDetail(ConnectionParse& c, std::string_view body, std::uint64_t number) {
  if (c.awaiting == Awaiting::kConnectDetails) {
    between_.continues = Continues::kOtherText;
    return true;
  }
  if (body[0] == '\t' || body[0] == 'n' || body[0] == ',') {  // a fetched row, a described column
    if (body[0] == '\t' || IsPlainDetailLine(body)) {
      between_.continues = Continues::kOtherText;
      return true;
    }
  }
  bool rows = false;
  std::int64_t count = 0;
  if (ParseCountLine(body, rows, count)) {
    if (rows && c.request.open && !c.untitledLast) AddSaturating(c.request.affected, count);
    between_.continues = Continues::kNothing;
    return true;
  }
  BindLine bind;
  if (ParseBindLine(body, bind)) {
    const OpenRequest& r = c.request;
    const bool sameRequest = r.open && !r.timed && !c.untitledLast &&
                             (r.title == BindValuesTitle() ||
                              ((TitleAt(r.title).flags & kInlineBinds) && r.inStatement));
    if (!sameRequest) {
      // Bind values have no title line: their lines open the request.
      CloseRequest(c);
      OpenRequestOf(c, BindValuesTitle(), number);
    }
    AddBind(c, bind);
    between_.continues = Continues::kOtherText;
    return true;
  }
  if (IsPlainDetailLine(body)) {
    between_.continues = Continues::kOtherText;
    return true;
  }
  return false;
}

void TraceParser::FeedError(ConnectionParse& c, const ErrorLine& error, std::uint64_t number) {
  between_.continuesConnection = &c;
  between_.continues = Continues::kOtherText;
  if (c.awaiting != Awaiting::kNothing) c.awaiting = Awaiting::kNothing;
  OpenRequest& r = c.request;
  if (r.open && !r.errorLine && !c.untitledLast) {
    r.errorLine = true;
    if (error.code != 100) {
      r.failed = true;
      r.error = error;
      r.errorText.Clear();
      r.errorText.Add(error.text, false);
      r.errorNumber = number;
      // The lines up to the next prefixed one are more of its text.
      between_.continues = Continues::kErrorText;
    }
    return;
  }
  // Return code 100 is the end of the rows, not an error.
  if (error.code == 100) return;
  // It counts once the lines that continue its text are read.
  HeldError& held = between_.heldError;
  held.connection = &c;
  held.code = error.code;
  held.hasDbmsCode = error.hasDbmsCode;
  held.dbmsCode = error.dbmsCode;
  held.text.Clear();
  held.text.Add(error.text, false);
  held.number = number;
  between_.continues = Continues::kErrorText;
}

void TraceParser::CountHeldError() {
  HeldError& held = between_.heldError;
  if (held.connection == nullptr) return;
  ConnectionParse& c = *held.connection;
  held.connection = nullptr;
  held.text.KeepInto(closingErrorText_);
  ErrorFacts facts;
  facts.code = held.code;
  facts.hasDbmsCode = held.hasDbmsCode;
  facts.dbmsCode = held.dbmsCode;
  facts.text = &closingErrorText_;
  facts.file = file_;
  facts.line = held.number;
  if (Model* sink = SinkOf(c)) sink->OnErrorOutsideRequest(c.connection, facts);
}

// ---- Pieces at the end of a line

void TraceParser::ApplyPieces(ConnectionParse* c, const SuffixPiece* pieces, int count,
                              bool reopened, std::uint64_t number) {
  for (int i = 0; i < count; ++i) {
    const SuffixPiece& piece = pieces[i];
    if (piece.kind == SuffixPiece::kLength) continue;
    if (piece.kind == SuffixPiece::kLabel) {
      if (reopened || c == nullptr) continue;
      OpenRequest& r = c->request;
      if (r.open && !r.timed && !r.labelled && !c->untitledLast) {
        r.labelled = true;
        continue;
      }
      // A further label: a request that wrote nothing before it.
      const TitleId silent = TitleOfSilentLabel(piece.label);
      CloseRequest(*c);
      if (silent != kNoTitle) {
        OpenRequestOf(*c, silent, number);
        c->request.labelled = true;
        c->awaiting = Awaiting::kNothing;
      } else {
        c->untitledLast = true;
      }
      continue;
    }
    if (c != nullptr && c->request.open && !c->request.timed && !c->untitledLast) {
      c->request.timed = true;
      c->request.micros = piece.timing.micros;
    } else {
      if (Model* sink = c != nullptr ? SinkOf(*c) : GroupSink())
        sink->OnUnattributedTiming(piece.timing.micros);
    }
  }
}

bool TraceParser::MatchRepeatedTitle(std::string_view body, TitleId& title,
                                     std::string_view& arguments) const {
  // "FETCH NEXT:" and its like, as the latest title line began.
  if (titleLength_ == 0 || body.size() < titleLength_ || body[0] != titleText_[0] ||
      std::memcmp(body.data(), titleText_, titleLength_) != 0) {
    return false;
  }
  title = titleId_;
  arguments = body.substr(titleLength_);
  if (!arguments.empty() && arguments[0] == ' ') arguments.remove_prefix(1);
  return true;
}

void TraceParser::RememberTitle(std::string_view body, TitleId title, std::string_view arguments) {
  // The title up to its colon, never the blank after it: a later line with
  // more blanks there must give the arguments a full read gives.
  std::size_t length = body.size() - arguments.size();
  if (length > 0 && body[length - 1] == ' ') --length;
  if (length > sizeof titleText_) return;
  std::memcpy(titleText_, body.data(), length);
  titleLength_ = length;
  titleId_ = title;
}

bool TraceParser::IsReopenedLine(const ConnectionParse& c, std::string_view body) const {
  const OpenRequest& r = c.request;
  if (r.title == MessageTitle())
    return body.empty() || body.substr(0, kArgumentsLimit) == r.arguments;
  if (c.awaiting == Awaiting::kText) return false;
  TitleId title = kNoTitle;
  std::string_view arguments;
  if (!MatchTitleLine(body, title, arguments) || title != r.title) return false;
  // The title alone, or with the text its first line had (a long one cut).
  return arguments.empty() ||
         (arguments.size() <= r.arguments.size() &&
          std::memcmp(arguments.data(), r.arguments.data(), arguments.size()) == 0);
}

bool TraceParser::IsReopenedLengthLine(const ConnectionParse& c, std::string_view body) const {
  // " LENGTH=" of a blob read traced without timing: "BLOB READ: LENGTH=10".
  static const TitleId blobRead = FindTitle("BLOB READ");
  if (c.request.title != blobRead || body.size() <= 18 ||
      std::memcmp(body.data(), "BLOB READ: LENGTH=", 18) != 0) {
    return false;
  }
  std::size_t at = 18;
  if (body[at] == '-') ++at;
  if (at == body.size()) return false;
  for (; at < body.size(); ++at) {
    if (body[at] < '0' || body[at] > '9') return false;
  }
  return true;
}

bool TraceParser::IsRequestLine(std::string_view body) const {
  TitleId title = kNoTitle;
  std::string_view arguments;
  bool rows = false;
  std::int64_t count = 0;
  BindLine bind;
  return MatchTitleLine(body, title, arguments) || ParseCountLine(body, rows, count) ||
         ParseBindLine(body, bind) || IsPlainDetailLine(body);
}

// ---- Connections and requests

ConnectionParse& TraceParser::ConnectionAt(std::uint64_t address, std::uint64_t number) {
  if (lastConnection_ != nullptr && lastAddress_ == address) {
    if (piece_ != nullptr) StartGroup(*lastConnection_);
    return *lastConnection_;
  }
  const auto entry = connections_.try_emplace(address);
  ConnectionParse& c = entry.first->second;
  if (entry.second) {
    // In a piece, a connection first seen may have been open long before.
    c.address = address;
    c.inPiece.guessing = piece_ != nullptr;
    StartConnection(c, number);
    if (piece_ != nullptr) StartGroup(c);
  } else if (piece_ != nullptr) {
    StartGroup(c);
  }
  lastConnection_ = &c;
  lastAddress_ = address;
  return c;
}

void TraceParser::StartConnection(ConnectionParse& c, std::uint64_t number) {
  c.connection =
      c.inPiece.guessing ? kNoConnection : model_.OnConnectionStarted(c.address, file_, number);
  c.inPiece.runCarried = false;
  c.inPiece.requestCarried = false;
  c.inPiece.carriedBindsLine = 0;
  c.inPiece.carriedBinds.Clear();
  c.fresh = true;
  c.ending = false;
  c.untitledLast = false;
  c.awaiting = Awaiting::kNothing;
  c.request.open = false;
  c.statementOpen = false;
  c.textOpen = false;
  c.bindsLine = 0;
}

void TraceParser::EndConnection(ConnectionParse& c) {
  if (between_.textConnection == &c) FinishText();
  CloseRequest(c);
  CloseStatement(c);
  if (between_.continuesConnection == &c) between_.continues = Continues::kNothing;
}

void TraceParser::OpenTitled(ConnectionParse& c, TitleId title, std::string_view arguments,
                             bool piecesOnLine, std::uint64_t number) {
  const std::uint16_t flags = TitleAt(title).flags;
  if ((flags & kConnect) && !c.fresh) {
    // A connect on a used request block: a new connection.
    EndConnection(c);
    StartConnection(c, number);
  }
  CloseRequest(c);
  OpenRequestOf(c, title, number);
  AppendBounded(c.request.arguments, arguments, kArgumentsLimit);
  // A title line after its first line: what came before the piece no
  // longer decides the connection's next lines (checked by the handoff).
  if (c.inPiece.guessing && c.inPiece.headLines >= 2) c.inPiece.headReady = true;
  if (flags & kConnect) {
    if (Model* sink = SinkOf(c)) sink->OnConnectionDbms(c.connection, arguments);
    c.awaiting = Awaiting::kConnectDetails;
  } else if ((flags & kOpensStatement) && !piecesOnLine) {
    c.awaiting = Awaiting::kText;
  } else if ((flags & kMaybeStatement) && !piecesOnLine && arguments.empty()) {
    c.awaiting = Awaiting::kMaybeText;
  }
  if (flags & kShutdown) c.ending = true;
}

void TraceParser::OpenRequestOf(ConnectionParse& c, TitleId title, std::uint64_t number) {
  OpenRequest& r = c.request;
  r.open = true;
  r.title = title;
  r.line = number;
  r.offset = lineOffset_;
  if (c.openedLine == number && c.openedOnLine > 0) {
    r.ordinal = c.openedOnLine++;
  } else {
    c.openedLine = number;
    c.openedOnLine = 1;
    r.ordinal = 0;
  }
  r.timed = false;
  r.micros = 0;
  r.labelled = false;
  r.errorLine = false;
  r.failed = false;
  r.affected = 0;
  r.arguments.clear();
  r.inStatement = (TitleAt(title).flags & kActsOnStatement) && c.statementOpen;
  c.fresh = false;
  c.untitledLast = false;
  c.awaiting = Awaiting::kNothing;
}

void TraceParser::CloseRequest(ConnectionParse& c) {
  OpenRequest& r = c.request;
  if (!r.open) return;
  // The statement its text opened must be known before the request adds to it.
  if (between_.textConnection == &c) FinishText();
  r.open = false;
  // Every field set, none zeroed first: the model reads the record at once.
  RequestFacts& facts = closing_;
  facts.closedLine = closedLine_;
  facts.closedStep = closedStep_;
  facts.closedOrder = ++closedOrder_;
  facts.connection = c.connection;
  facts.title = r.title;
  facts.file = file_;
  facts.line = r.line;
  facts.offset = r.offset;
  facts.ordinal = r.ordinal;
  facts.timed = r.timed;
  facts.micros = r.micros;
  facts.inStatement = r.inStatement && c.statementOpen;
  facts.rows = (TitleAt(r.title).flags & kFetch) && !r.errorLine ? 1 : 0;
  facts.affected = r.affected;
  facts.error = nullptr;
  if (r.failed) {
    ErrorFacts& error = closingError_;
    error.code = r.error.code;
    error.hasDbmsCode = r.error.hasDbmsCode;
    error.dbmsCode = r.error.dbmsCode;
    r.errorText.KeepInto(closingErrorText_);
    error.text = &closingErrorText_;
    error.file = file_;
    error.line = r.errorNumber;
    facts.error = &error;
  }
  if (c.inPiece.requestCarried) {
    // Whether it acted on the run is the lines before's to say.
    c.inPiece.requestCarried = false;
    model_.OnCarriedRequestClosed(facts);
    return;
  }
  if (Model* sink = SinkOf(c)) sink->OnRequestClosed(facts);
}

// ---- Statement runs

void TraceParser::StartText(ConnectionParse& c, std::string_view text) {
  CloseStatement(c);
  c.statementOpen = true;
  c.textOpen = true;
  c.text.clear();
  AppendBounded(c.text, text, kTextLimit);
  c.textBytes = text.size() + lineDropped_;
  c.statementLine = c.request.line;
  c.binds.Clear();
  c.bindsLine = 0;
  c.request.inStatement = true;
  c.inPiece.requestCarried = false;
  c.awaiting = Awaiting::kNothing;
  between_.textConnection = &c;
}

void TraceParser::FinishText() {
  if (between_.textConnection == nullptr) return;
  ConnectionParse& c = *between_.textConnection;
  between_.textConnection = nullptr;
  c.textOpen = false;
  if (between_.continues == Continues::kStatementText) between_.continues = Continues::kOtherText;
  if (Model* sink = SinkOf(c))
    sink->OnStatementOpened(c.connection, c.text, file_, c.statementLine);
  // Fingerprinted: the example needs no more than its start, and a long
  // text's room goes back rather than staying with its connection.
  if (c.text.size() > kKeptTextBytes) c.text.resize(kKeptTextBytes);
  if (c.text.capacity() > 4 * kKeptTextBytes) c.text.shrink_to_fit();
}

void TraceParser::CloseStatement(ConnectionParse& c) {
  if (between_.textConnection == &c) FinishText();
  if (!c.statementOpen) return;
  c.statementOpen = false;
  if (c.inPiece.runCarried) {
    c.inPiece.runCarried = false;
    model_.OnCarriedStatementClosed(c.connection, c.inPiece.carriedBindsLine,
                                    c.inPiece.carriedBinds);
    c.inPiece.carriedBinds.Clear();
    c.inPiece.carriedBindsLine = 0;
    return;
  }
  if (Model* sink = SinkOf(c)) sink->OnStatementClosed(c.connection, c.text, c.textBytes, c.binds);
}

void TraceParser::AddBind(ConnectionParse& c, const BindLine& bind) {
  // The example shows the values of the run's first bind request.
  if (!c.statementOpen) return;
  std::uint64_t& line = c.inPiece.runCarried ? c.inPiece.carriedBindsLine : c.bindsLine;
  if (line != 0 && line != c.request.line) return;
  line = c.request.line;
  std::string& item = bindScratch_;
  item.assign(bind.identifier);
  item += ' ';
  item.append(bind.type);
  if (bind.isNull) {
    item += " NULL";
  } else if (bind.hasValue) {
    if (bind.type == "VCHAR") {
      item += " '";
      for (char ch : bind.value) {
        if (ch == '\'') item += '\'';
        item += ch;
      }
      item += '\'';
    } else {
      item += ' ';
      item.append(bind.value);
    }
  }
  // A carried run's values are kept apart, to be added to those the lines
  // before saw.
  AddToList(c.inPiece.runCarried ? c.inPiece.carriedBinds : c.binds, item);
}

void TraceParser::Finish() {
  FinishGroup(~std::uint64_t(0));
  // In the order the connections started, so that the model's events come
  // in the same order on every system and however the input was read.
  std::vector<ConnectionParse*> open;
  for (auto& entry : connections_) open.push_back(&entry.second);
  const std::vector<ConnectionStats>& started = model_.Connections();
  std::sort(open.begin(), open.end(),
            [&started](const ConnectionParse* a, const ConnectionParse* b) {
              return started[a->connection].line < started[b->connection].line;
            });
  for (ConnectionParse* c : open) EndConnection(*c);
  between_.continues = Continues::kNothing;
}

// ---- The handoff of a piece

void TraceParser::EndPiece(std::uint64_t offset, std::uint64_t line) { piece_->End(offset, line); }

void TraceParser::SetBetween(const BetweenLines& between) {
  between_ = between;
  lastConnection_ = nullptr;
}

void TraceParser::FinishGroup(std::uint64_t nextLine) {
  closedLine_ = nextLine;
  closedStep_ = 0;
  if (between_.bannerLines > 0) ReplayHeldBanner();
  if (between_.pendingEmpty != nullptr) FlushPendingEmpty();
  FinishText();
  CountHeldError();
}

void TraceParser::ShiftLines(std::uint64_t delta) {
  for (auto& entry : connections_) qxtrace::ShiftLines(entry.second, delta);
  between_.ShiftLines(delta);
  if (piece_ != nullptr) piece_->heads.ShiftLines(delta);
}

void TraceParser::ForgetLatestLine() {
  lastConnection_ = nullptr;
  prefixLength_ = 0;
  titleLength_ = 0;
}

}  // namespace qxtrace
