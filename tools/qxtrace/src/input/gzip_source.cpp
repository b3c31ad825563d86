#include "input/gzip_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "input/file_calls.h"

namespace qxtrace {

namespace {

// A large input buffer: fewer system reads and fewer inflate calls.
constexpr std::size_t kInput = std::size_t(1) << 20;
constexpr unsigned char kMagic[2] = {0x1f, 0x8b};

}  // namespace

struct GzipSource::Inflater {
  z_stream stream{};
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

GzipSource::GzipSource() : inflater_(std::make_unique<Inflater>()) {}

GzipSource::~GzipSource() {
  if (ownsDescriptor_ && descriptor_ >= 0) QX_CLOSE(descriptor_);
}

bool GzipSource::Open(const std::string& path, std::string& error) {
  const bool standardInput = path.empty();
  if (standardInput) {
    descriptor_ = 0;
#ifdef _WIN32
    _setmode(0, _O_BINARY);
#endif
  } else {
    descriptor_ = QX_OPEN(path.c_str(), O_RDONLY | QX_BINARY);
    if (descriptor_ < 0) {
      error = std::strerror(errno);
      return false;
    }
    ownsDescriptor_ = true;
  }
  input_.resize(kInput);
  // The first two bytes tell gzip data from plain bytes.
  while (inputEnd_ < 2) {
    const long got = Fill();
    if (got < 0) {
      error = error_;
      return false;
    }
    if (got == 0) break;
  }
  if (inputEnd_ < 2 || std::memcmp(input_.data(), kMagic, 2) != 0) {
    if (!standardInput) {
      error = "not gzip data";
      return false;
    }
    plain_ = true;
    return true;
  }
  // 15 + 16: a window of any size, in the gzip wrapper (its header and its
  // check of the length and the CRC of the data).
  if (inflateInit2(&inflater_->stream, 15 + 16) != Z_OK) {
    error = "cannot start inflating: out of memory";
    return false;
  }
  inflater_->ready = true;
  return true;
}

long GzipSource::Fill() {
  if (inputEnded_) return 0;
  if (inputBegin_ > 0) {
    std::memmove(input_.data(), input_.data() + inputBegin_, inputEnd_ - inputBegin_);
    inputEnd_ -= inputBegin_;
    inputBegin_ = 0;
  }
  for (;;) {
    const long got =
        static_cast<long>(QX_READ(descriptor_, input_.data() + inputEnd_,
                                  static_cast<unsigned int>(input_.size() - inputEnd_)));
    if (got > 0) {
      inputEnd_ += static_cast<std::size_t>(got);
      return got;
    }
    if (got == 0) {
      inputEnded_ = true;
      return 0;
    }
    if (errno == EINTR) continue;
    error_ = std::strerror(errno);
    failed_ = true;
    return -1;
  }
}

long GzipSource::Fail(std::string why) {
  if (!failed_) error_ = std::move(why);
  failed_ = true;
  return -1;
}

bool GzipSource::NextMember() {
  // Concatenated members are one stream, as gzip reads them; anything else
  // after a member is damage.
  while (inputEnd_ - inputBegin_ < 2) {
    const long got = Fill();
    if (got < 0) return false;
    if (got == 0) break;
  }
  const std::size_t left = inputEnd_ - inputBegin_;
  if (left == 0) {
    finished_ = true;
    return false;
  }
  if (left < 2 || std::memcmp(input_.data() + inputBegin_, kMagic, 2) != 0) {
    Fail("bytes after the end of the compressed data");
    return false;
  }
  inflateReset(&inflater_->stream);
  return true;
}

long GzipSource::Read(char* into, std::size_t room) {
  if (failed_) return -1;
  const unsigned int chunk = room > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(room);
  if (plain_) {
    // The bytes looked at first, then the rest as it comes.
    if (inputBegin_ < inputEnd_) {
      const std::size_t count = std::min<std::size_t>(chunk, inputEnd_ - inputBegin_);
      std::memcpy(into, input_.data() + inputBegin_, count);
      inputBegin_ += count;
      return static_cast<long>(count);
    }
    for (;;) {
      const long got = static_cast<long>(QX_READ(descriptor_, into, chunk));
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      return Fail(std::strerror(errno));
    }
  }
  if (finished_) return 0;
  z_stream& stream = inflater_->stream;
  stream.next_out = reinterpret_cast<Bytef*>(into);
  stream.avail_out = chunk;
  // Until some bytes come out, the end of the data or damage.
  while (stream.avail_out == chunk) {
    if (inputBegin_ == inputEnd_) {
      const long got = Fill();
      if (got < 0) break;
      if (got == 0) {
        // zlib would wait for more (Z_BUF_ERROR): the data was cut short.
        Fail("the compressed data is cut short");
        break;
      }
    }
    stream.next_in = input_.data() + inputBegin_;
    stream.avail_in = static_cast<uInt>(inputEnd_ - inputBegin_);
    const int code = inflate(&stream, Z_NO_FLUSH);
    inputBegin_ = inputEnd_ - stream.avail_in;
    if (code == Z_STREAM_END) {
      if (!NextMember()) break;
      continue;
    }
    if (code == Z_OK || code == Z_BUF_ERROR) continue;  // Z_BUF_ERROR: more input needed
    Fail(code == Z_MEM_ERROR     ? "out of memory"
         : code == Z_NEED_DICT   ? "damaged compressed data: it asks for a dictionary"
         : stream.msg != nullptr ? std::string("damaged compressed data: ") + stream.msg
                                 : std::string("damaged compressed data"));
    break;
  }
  const long produced = static_cast<long>(chunk - stream.avail_out);
  // The bytes inflated before damage first; the error at the next read.
  return produced > 0 || !failed_ ? produced : -1;
}

std::string GzipSource::Error() const { return error_; }

}  // namespace qxtrace
