// The JSON lines export: every selected request as one JSON object a line
// (the schema is in the README), for loading the traces of a fleet into
// an engine that reads JSON lines. The requests come in the order the
// trace completes them, which is the same however the input is read: a
// piece read apart keeps its lines in a spool of its own, each with its
// place in that order, until the handoff of the pieces before is done;
// then the piece's lines and those the handoff completed go out in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "input/code_page.h"
#include "model/request_sink.h"
#include "parallel/piece_output.h"
#include "report/json_line_format.h"

namespace qxtrace {

class JsonLinesWriter : public RequestSink, public PieceOutput {
 public:
  // `files` names the inputs; texts are converted from code page `page`.
  JsonLinesWriter(const std::vector<std::string>& files, CodePage page);
  ~JsonLinesWriter() override;
  // Opens `path` for writing, and with `pieces` (reading on several
  // threads) checks that a piece's lines can wait in the folder for
  // temporary files. Returns false and fills `error` when it cannot.
  bool Open(const std::string& path, bool pieces, std::string& error);
  // Writes what is left and closes the file. Returns false and fills
  // `error` after a write error (of the file, or of a piece's lines).
  bool Close(std::string& error);

  // The requests of the model of the whole input (or of its first piece).
  void OnRequest(const Model& model, const RequestFacts& request, std::uint32_t statement) override;

  RequestSink* SinkFor(std::size_t index) override;
  void BeforeHandoff(std::size_t index) override;
  void AfterHandoff(std::size_t index, const Model& merged,
                    const std::vector<std::uint32_t>& statements, bool readAgain,
                    std::uint64_t linesBefore) override;

 private:
  class Spool;
  struct Held {
    LineKey key;
    std::string text;
  };
  void Write(const char* bytes, std::size_t size);
  // Keeps the first failure's complaint.
  void Fail(std::string error);

  std::vector<std::string> files_;  // as JSON strings
  CodePage page_;
  JsonLineFormat format_;  // for the whole input's model
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string error_;
  std::filesystem::path spoolFolder_;
  std::string line_;
  std::string out_;  // written in large pieces

  std::mutex mutex_;  // for spools_, which the pieces' threads add to
  std::map<std::size_t, std::unique_ptr<Spool>> spools_;
  std::size_t spoolCount_ = 0;
  bool inHandoff_ = false;
  std::vector<Held> held_;  // what the handoff completed
};

}  // namespace qxtrace
