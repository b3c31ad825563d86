/*
 * Measures and races several ways of appending to one shared file. A table pairs an open function
 * with a write function, and the timing, the race and the child process all go through such a
 * pair, so a new way needs nothing but an entry. A race puts a header into a new file, lets each
 * writer open its own handle, holds the writers back until they report ready, and then releases
 * them together. Afterwards the file is read back and each tagged piece is compared with what its
 * writer must have written. The process race repeats this with child processes, which find the two
 * signals by name.
 */
#include "append_methods.h"

#include <stdio.h>
#include <stdlib.h>

#include <thread>

#include "byte_text.h"
#include "statistics.h"

namespace {

// Writers hold the same file open at once through separate handles, so without write sharing the
// second open would fail.
const DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
const DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
const char kHeader[] = "what the file held before\r\n";
const char kStartEvent[] = "QxBenchAppendStart";
const char kReadySemaphore[] = "QxBenchAppendReady";

SRWLOCK processLock = SRWLOCK_INIT;
HANDLE crossProcessMutex = 0;

HANDLE OpenAppendOnly(const char* path) {
  // With append access and no general write access, the system puts each write at the current end
  // of the file, whatever the handle's own position is.
  return CreateFileA(path, FILE_APPEND_DATA, kShare, 0, OPEN_ALWAYS, kFlags, 0);
}

HANDLE OpenForWriting(const char* path) {
  return CreateFileA(path, GENERIC_WRITE, kShare, 0, OPEN_ALWAYS, kFlags, 0);
}

HANDLE OpenWithMutex(const char* path) {
  // The name makes CreateMutexA give the same kernel object in each process. MutexSeekWrite relies
  // on this open having run first in its own process.
  if (crossProcessMutex == 0) crossProcessMutex = CreateMutexA(0, FALSE, "QxBenchTraceFileMutex");
  return OpenForWriting(path);
}

BOOL PlainWrite(HANDLE file, const char* bytes, DWORD length) {
  DWORD written = 0;
  return WriteFile(file, bytes, length, &written, 0);
}

BOOL LockedWrite(HANDLE file, const char* bytes, DWORD length) {
  // The lock lives in this process's memory, so it orders threads here but does nothing between
  // processes.
  AcquireSRWLockExclusive(&processLock);
  BOOL result = PlainWrite(file, bytes, length);
  ReleaseSRWLockExclusive(&processLock);
  return result;
}

BOOL SeekWrite(HANDLE file, const char* bytes, DWORD length) {
  // Seek and write are two calls. If another handle extends the file between them, this write
  // starts at the old end and lands on the other writer's bytes.
  SetFilePointer(file, 0, 0, FILE_END);
  return PlainWrite(file, bytes, length);
}

BOOL LockedSeekWrite(HANDLE file, const char* bytes, DWORD length) {
  AcquireSRWLockExclusive(&processLock);
  BOOL result = SeekWrite(file, bytes, length);
  ReleaseSRWLockExclusive(&processLock);
  return result;
}

BOOL WriteAtEndOffset(HANDLE file, const char* bytes, DWORD length) {
  // Offset all ones: "write at the end of the file" in one call.
  OVERLAPPED atEnd = {};
  atEnd.Offset = 0xFFFFFFFF;
  atEnd.OffsetHigh = 0xFFFFFFFF;
  DWORD written = 0;
  // The handle was opened without FILE_FLAG_OVERLAPPED, so the call still returns only when the
  // write is done; the structure merely carries the offset.
  return WriteFile(file, bytes, length, &written, &atEnd);
}

BOOL RangeLockedSeekWrite(HANDLE file, const char* bytes, DWORD length) {
  // One byte far beyond any trace's end stands for the whole file: every
  // writer, in any process, takes it before its seek and write.
  OVERLAPPED token = {};
  token.Offset = 0xFFFFFFFE;
  token.OffsetHigh = 0x7FFFFFFF;
  // Without LOCKFILE_FAIL_IMMEDIATELY this waits for its turn. Windows allows locking a range past
  // the end of the file, and there it does not block the data writes themselves.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &token)) return FALSE;
  BOOL result = SeekWrite(file, bytes, length);
  // An unlock must name exactly the range that was locked, hence the same token and length of 1.
  UnlockFileEx(file, 0, 1, 0, &token);
  return result;
}

BOOL MutexSeekWrite(HANDLE file, const char* bytes, DWORD length) {
  WaitForSingleObject(crossProcessMutex, INFINITE);
  BOOL result = SeekWrite(file, bytes, length);
  ReleaseMutex(crossProcessMutex);
  return result;
}

// The names travel unquoted on a child's command line and are looked up again there, so they must
// be unique and free of spaces.
const std::vector<AppendMethod> kMethods = {
    {"append-handle", "FILE_APPEND_DATA handle, WriteFile, no lock", OpenAppendOnly, PlainWrite},
    {"append-handle+srw", "FILE_APPEND_DATA handle, WriteFile under an in-process SRW lock",
     OpenAppendOnly, LockedWrite},
    {"seek-write", "GENERIC_WRITE handle, SetFilePointer(FILE_END) + WriteFile, no lock",
     OpenForWriting, SeekWrite},
    {"seek-write+srw",
     "GENERIC_WRITE handle, SetFilePointer(FILE_END) + WriteFile under an SRW lock", OpenForWriting,
     LockedSeekWrite},
    {"eof-offset", "GENERIC_WRITE handle, WriteFile at offset 0xFFFFFFFF:0xFFFFFFFF (end of file)",
     OpenForWriting, WriteAtEndOffset},
    {"lockfileex+seek-write",
     "GENERIC_WRITE handle, LockFileEx on a token byte, seek + write, UnlockFileEx", OpenForWriting,
     RangeLockedSeekWrite},
    {"mutex+seek-write", "GENERIC_WRITE handle, named mutex around seek + write", OpenWithMutex,
     MutexSeekWrite},
};

// Piece `sequence` of writer `writer`: "<" + letter + 6 digits + ":" + x...x + ">",
// of a length that varies like the trace's lines do.
std::string TaggedPiece(int writer, int sequence) {
  // Lengths run from 24 to 263: sequence 0 gives 24, sequence 1 gives 61, and sequence 7 gives 24
  // + 259 % 240 = 43.
  size_t length = 24 + (static_cast<size_t>(sequence) * 37) % 240;
  char head[16];
  snprintf(head, sizeof head, "<%c%06d:", 'A' + writer, sequence);
  std::string piece(head);
  // The head is 9 characters for sequences up to 999999, so a piece of 24 gets 14 fillers and the
  // closing bracket. Fillers never contain a bracket, which lets Verify find the piece's ends.
  piece.append(length - piece.size() - 1, 'x');
  piece.push_back('>');
  return piece;
}

void PrepareFile(const std::string& path) {
  DeleteFileA(path.c_str());
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, kShare, 0, CREATE_ALWAYS, 0, 0);
  DWORD written = 0;
  WriteFile(file, kHeader, sizeof kHeader - 1, &written, 0);
  CloseHandle(file);
}

// Walks the file piece by piece. A piece counts as whole when its bytes
// are exactly those its writer wrote and it follows that writer's previous
// piece; anything else (cut, overwritten, doubled, out of order or missing)
// counts against the method.
AppendCheck Verify(const std::string& path, int writers, int pieces) {
  AppendCheck check = {writers, pieces, 0, 0, false};
  std::string bytes;
  ReadWholeFile(path, &bytes);
  check.headerKept = bytes.compare(0, sizeof kHeader - 1, kHeader) == 0;
  std::vector<int> last(writers, -1);
  size_t at = sizeof kHeader - 1;
  while (at < bytes.size()) {
    size_t open = bytes.find('<', at);
    if (open == std::string::npos) break;
    size_t close = bytes.find('>', open);
    if (close == std::string::npos) break;
    std::string found = bytes.substr(open, close + 1 - open);
    // The size test guards the reads of the letter and digits. "<B000012:" gives writer 1 and
    // sequence 12, as atoi stops at the colon.
    int writer = found.size() > 8 ? found[1] - 'A' : -1;
    int sequence = writer >= 0 ? atoi(found.c_str() + 2) : -1;
    // The range tests come before last[writer] is read. A jump in sequence is accepted here, since
    // the missing piece shows up in the final count; a repeat or a step back is not.
    if (writer >= 0 && writer < writers && sequence > last[writer] && sequence < pieces &&
        found == TaggedPiece(writer, sequence)) {
      last[writer] = sequence;
      ++check.wholePieces;
    }
    at = close + 1;
  }
  // Counted from what should be there, so pieces after an early break are included: 4 writers of
  // 3000 with 11998 whole leave 2.
  check.lostOrBroken = writers * pieces - check.wholePieces;
  return check;
}

// Opens its own handle, makes its pieces, says it is ready and waits for
// the start, so that every writer begins at once.
void WritePieces(const AppendMethod& method, const std::string& path, int writer, int pieces,
                 HANDLE ready, HANDLE start) {
  HANDLE file = method.open(path.c_str());
  std::vector<std::string> tagged;
  // Made before the signal, so that the racing loop holds nothing but writes.
  for (int i = 0; i < pieces; ++i) tagged.push_back(TaggedPiece(writer, i));
  ReleaseSemaphore(ready, 1, 0);
  WaitForSingleObject(start, INFINITE);
  for (const std::string& piece : tagged) {
    // The result is not looked at: a failed write appears in Verify as a missing piece.
    method.write(file, piece.data(), static_cast<DWORD>(piece.size()));
  }
  CloseHandle(file);
}

void WaitUntilReady(HANDLE ready, int writers) {
  // Each wait uses up one writer's release and gives up after 60 seconds.
  for (int w = 0; w < writers; ++w) WaitForSingleObject(ready, 60000);
}

}  // namespace

const std::vector<AppendMethod>& AppendMethods() { return kMethods; }

const AppendMethod* FindAppendMethod(const std::string& name) {
  for (const AppendMethod& method : kMethods) {
    if (name == method.name) return &method;
  }
  return 0;
}

double TimeAppendMethod(const AppendMethod& method, const FileCallLog& log,
                        const std::string& path) {
  // The delete stays outside the timed span, while open and close fall inside it.
  DeleteFileA(path.c_str());
  const char* pieces = log.pieces.data();
  double begin = NowMicroseconds();
  HANDLE file = method.open(path.c_str());
  for (const FileCall& call : log.calls) {
    if (call.kind != FileCall::Write && call.kind != FileCall::WriteAt) continue;
    method.write(file, pieces + call.pieceOffset, static_cast<DWORD>(call.pieceLength));
  }
  CloseHandle(file);
  return NowMicroseconds() - begin;
}

AppendCheck CheckWithThreads(const AppendMethod& method, const std::string& path, int writers,
                             int pieces) {
  PrepareFile(path);
  HANDLE ready = CreateSemaphoreA(0, 0, writers, 0);
  // Manual reset: one SetEvent frees all waiting writers and the event stays set for a late one.
  HANDLE start = CreateEventA(0, TRUE, FALSE, 0);
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back(WritePieces, std::cref(method), std::cref(path), w, pieces, ready, start);
  }
  WaitUntilReady(ready, writers);
  SetEvent(start);
  // The threads hold references to method and path, so they must end before this function returns.
  for (std::thread& thread : threads) thread.join();
  CloseHandle(start);
  CloseHandle(ready);
  return Verify(path, writers, pieces);
}

AppendCheck CheckWithProcesses(const AppendMethod& method, const std::string& path, int writers,
                               int pieces) {
  PrepareFile(path);
  // Both named objects must exist before the first child starts, because a child that cannot open
  // them exits with 3.
  HANDLE ready = CreateSemaphoreA(0, 0, writers, kReadySemaphore);
  HANDLE start = CreateEventA(0, TRUE, FALSE, kStartEvent);
  char program[MAX_PATH];
  GetModuleFileNameA(0, program, sizeof program);
  std::vector<PROCESS_INFORMATION> children;
  for (int w = 0; w < writers; ++w) {
    char commandLine[2 * MAX_PATH];
    // The order of arguments must match what main hands to RunAppendWorker.
    snprintf(commandLine, sizeof commandLine, "\"%s\" --append-worker %s \"%s\" %d %d", program,
             method.name, path.c_str(), w, pieces);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    // A child that did not start is not waited for, but Verify still expects its pieces and counts
    // them as lost.
    if (CreateProcessA(program, commandLine, 0, 0, FALSE, 0, 0, 0, &startup, &child)) {
      children.push_back(child);
    }
  }
  WaitUntilReady(ready, static_cast<int>(children.size()));
  SetEvent(start);
  for (PROCESS_INFORMATION& child : children) {
    WaitForSingleObject(child.hProcess, 60000);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }
  CloseHandle(start);
  CloseHandle(ready);
  return Verify(path, writers, pieces);
}

int RunAppendWorker(const std::string& methodName, const std::string& path, int writer,
                    int pieces) {
  const AppendMethod* method = FindAppendMethod(methodName);
  if (method == 0) return 2;
  // Each handle asks just for the right it needs: waiting on the event, releasing the semaphore.
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, kStartEvent);
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, kReadySemaphore);
  if (start == 0 || ready == 0) return 3;
  WritePieces(*method, path, writer, pieces, ready, start);
  CloseHandle(start);
  CloseHandle(ready);
  return 0;
}
