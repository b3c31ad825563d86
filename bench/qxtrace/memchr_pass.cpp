// The floor of reading a trace line by line: the file read as qxtrace reads
// it (256 KiB at a time into a buffer of 4 MiB, the last line's start moved
// to the front), and memchr for each line's end, nothing else. Prints the
// number of lines, which must be what wc -l counts.
//
// usage: memchr_pass FILE
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: memchr_pass FILE\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  if (file < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr std::size_t kBuffer = std::size_t(4) << 20;
  constexpr std::size_t kRead = std::size_t(256) << 10;
  std::vector<char> buffer(kBuffer);
  std::size_t begin = 0;
  std::size_t end = 0;
  std::uint64_t lines = 0;
  for (;;) {
    if (begin > 0) {
      std::memmove(buffer.data(), buffer.data() + begin, end - begin);
      end -= begin;
      begin = 0;
    }
    // A line longer than the buffer is counted as it goes.
    if (end == buffer.size()) end = 0;
    const std::size_t room = buffer.size() - end < kRead ? buffer.size() - end : kRead;
    const ssize_t got = read(file, buffer.data() + end, room);
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    end += static_cast<std::size_t>(got);
    for (;;) {
      const void* found = std::memchr(buffer.data() + begin, '\n', end - begin);
      if (found == nullptr) break;
      ++lines;
      begin = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data()) + 1;
    }
  }
  close(file);
  std::printf("%" PRIu64 "\n", lines);
  return 0;
}
