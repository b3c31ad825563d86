#include "io_floor.h"

#include <windows.h>

namespace {

// Serialises the replayed writes as the module's write lock does its own.
SRWLOCK floorLock = SRWLOCK_INIT;

bool IsFragmentEnd(const std::string& pieces, size_t at, size_t end) {
  // A fragment ends before a line break, after the line prefix "(...): ",
  // around the TAB and "=" of fetched values, before each "," key of a
  // column line and before a " (" timing suffix.
  char c = pieces[at];
  char next = at + 1 < end ? pieces[at + 1] : 0;
  if (next == '\r' || next == '\t' || next == ',') return true;
  if (c == '\n' || c == '\t' || c == '=') return true;
  if (c == ' ' && at > 0 && pieces[at - 1] == ':' && at >= 2 && pieces[at - 2] == ')') return true;
  if (c == ':' && next != ' ') return true;
  if (next == ' ' && at + 2 < end && pieces[at + 2] == '(') return true;
  return false;
}

bool IsWriteLead(FileCall::Kind kind) {
  return kind == FileCall::Lock || kind == FileCall::LockRange || kind == FileCall::Seek ||
         kind == FileCall::SeekEx;
}

bool IsWriteTrail(FileCall::Kind kind) {
  return kind == FileCall::Unlock || kind == FileCall::UnlockRange;
}

}  // namespace

size_t ReplayFileCalls(const FileCallLog& log, const std::string& path, bool readClock) {
  DeleteFileA(path.c_str());
  HANDLE file = INVALID_HANDLE_VALUE;
  size_t accepted = 0;
  int lockDepth = 0;
  const char* pieces = log.pieces.data();
  for (const FileCall& call : log.calls) {
    switch (call.kind) {
      case FileCall::Open:
        file =
            CreateFileA(path.c_str(), call.args[0], call.args[1], 0, call.args[2], call.args[3], 0);
        break;
      case FileCall::Seek: {
        LONG high = static_cast<LONG>(call.args[1]);
        SetFilePointer(file, static_cast<LONG>(call.args[0]), &high, call.args[2]);
        break;
      }
      case FileCall::SeekEx: {
        LARGE_INTEGER distance;
        distance.LowPart = call.args[0];
        distance.HighPart = static_cast<LONG>(call.args[1]);
        SetFilePointerEx(file, distance, 0, call.args[2]);
        break;
      }
      case FileCall::Write: {
        DWORD written = 0;
        accepted += WriteFile(file, pieces + call.pieceOffset, static_cast<DWORD>(call.pieceLength),
                              &written, 0) != 0;
        break;
      }
      case FileCall::WriteAt: {
        OVERLAPPED at = {};
        at.Offset = call.args[0];
        at.OffsetHigh = call.args[1];
        DWORD written = 0;
        accepted += WriteFile(file, pieces + call.pieceOffset, static_cast<DWORD>(call.pieceLength),
                              &written, &at) != 0;
        break;
      }
      case FileCall::LockRange: {
        OVERLAPPED at = {};
        at.Offset = call.args[1];
        at.OffsetHigh = call.args[2];
        LockFileEx(file, call.args[0], 0, call.args[3], call.args[4], &at);
        break;
      }
      case FileCall::UnlockRange: {
        OVERLAPPED at = {};
        at.Offset = call.args[1];
        at.OffsetHigh = call.args[2];
        UnlockFileEx(file, 0, call.args[3], call.args[4], &at);
        break;
      }
      // The module takes a file's lock inside the lock of its table of
      // files where a buffer is made or freed: the floor's one lock is
      // taken at the outer one.
      case FileCall::Lock:
        if (lockDepth++ == 0) AcquireSRWLockExclusive(&floorLock);
        break;
      case FileCall::Unlock:
        if (lockDepth > 0 && --lockDepth == 0) ReleaseSRWLockExclusive(&floorLock);
        break;
      case FileCall::Close:
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        break;
      case FileCall::ClockReading:
        if (readClock) {
          LARGE_INTEGER reading;
          QueryPerformanceCounter(&reading);
        }
        break;
      case FileCall::RequestStart:
      case FileCall::DriverCall:
        break;
    }
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return accepted;
}

FileCallLog SplitIntoFragments(const FileCallLog& log) {
  FileCallLog split;
  split.pieces = log.pieces;
  const std::vector<FileCall>& calls = log.calls;
  size_t n = calls.size();
  size_t i = 0;
  while (i < n) {
    // A write with the calls that frame it (lock and seek before, unlock
    // after) is repeated, frame and all, for each of its fragments.
    size_t j = i;
    while (j < n && IsWriteLead(calls[j].kind)) ++j;
    if (j == n || calls[j].kind != FileCall::Write) {
      for (size_t m = i; m <= j && m < n; ++m) split.calls.push_back(calls[m]);
      i = j + 1;
      continue;
    }
    size_t k = j + 1;
    while (k < n && IsWriteTrail(calls[k].kind)) ++k;
    const FileCall& write = calls[j];
    size_t start = write.pieceOffset;
    size_t end = write.pieceOffset + write.pieceLength;
    for (size_t at = start; at < end; ++at) {
      if (at + 1 != end && !IsFragmentEnd(log.pieces, at, end)) continue;
      split.calls.insert(split.calls.end(), calls.begin() + i, calls.begin() + j);
      FileCall fragment = write;
      fragment.pieceOffset = start;
      fragment.pieceLength = at + 1 - start;
      split.calls.push_back(fragment);
      split.calls.insert(split.calls.end(), calls.begin() + j + 1, calls.begin() + k);
      start = at + 1;
    }
    i = k;
  }
  return split;
}
