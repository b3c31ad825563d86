#include "output/shared_trace_files.h"

#include <winternl.h>

#include "output/buffer_flusher.h"
#include "output/whole_write.h"

namespace {

// Statically initialised, so that nothing needs setting up at load.
SRWLOCK tableLock = SRWLOCK_INIT;
SharedTraceFile* firstFile = nullptr;
SharedTraceFile filesWithoutARecord = {0, nullptr, 0, 0, 0, nullptr, SRWLOCK_INIT, 0, 1, 0,
                                       nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0};
// Records that have a buffer.
uint32_t bufferedFiles = 0;
// The number of the flusher's last look, and how many looks in a row have
// found no buffer. The flusher ends after a second of them: starting a
// thread costs the system near a millisecond under Wine, which connections
// that follow one another closely should not pay each.
uint32_t looks = 0;
uint32_t looksWithoutABuffer = 0;
enum : uint32_t { kLooksBeforeTheFlusherEnds = 10 };

// The file number of the file open as `file`, as the file system keeps it;
// 0 when the system tells none. Asked of every file: it costs little.
int FileNumberOf(HANDLE file, ULONGLONG* number) {
  enum { kFileInternalInformation = 6 };
  struct {
    LARGE_INTEGER indexNumber;
  } information;
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(file, &status, &information, sizeof information,
                             static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation)) != 0) {
    return 0;
  }
  *number = static_cast<ULONGLONG>(information.indexNumber.QuadPart);
  return 1;
}

// What tells two files of one number apart: the volume's serial number, and
// where the system gives 0 for it, the file's full name as the system
// resolves it (from the process heap; 0 when it gives none). The system
// takes some hundred microseconds to tell them, so they are asked only of
// files whose number another open file has.
struct VolumeIdentity {
  bool answered;
  DWORD volume;
  char* name;
};

char* FullNameOf(HANDLE file) {
  char name[MAX_PATH];
  DWORD length = GetFinalPathNameByHandleA(file, name, sizeof name, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof name) return nullptr;
  char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length + 1));
  if (copy != nullptr) CopyMemory(copy, name, length + 1);
  return copy;
}

VolumeIdentity IdentityOf(HANDLE file) {
  VolumeIdentity identity = {false, 0, nullptr};
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return identity;
  identity.answered = true;
  identity.volume = information.dwVolumeSerialNumber;
  if (identity.volume == 0) identity.name = FullNameOf(file);
  return identity;
}

// Asks the volume of `record`'s file, through the handle of its first
// writer, unless it was asked. Under the table's lock.
void AskIdentityOf(SharedTraceFile* record) {
  if (record->identityAsked != 0 || record->identityFile == nullptr) return;
  VolumeIdentity identity = IdentityOf(record->identityFile);
  record->identityAsked = 1;
  record->identityAnswered = identity.answered ? 1 : 0;
  record->volume = identity.volume;
  record->fullName = identity.name;
}

bool SameName(const char* one, const char* other) {
  if (one == nullptr || other == nullptr) return false;
  while (*one != 0 && *one == *other) ++one, ++other;
  return *one == *other;
}

// What a file of `record`'s number is to it: the same file, another, or
// one that may be either (no serial, or no answer, for both).
enum Kinship { kSameFile, kOtherFile, kMaybeTheSameFile };

Kinship KinshipOf(const SharedTraceFile* record, const VolumeIdentity& identity) {
  if (record->identityAnswered == 0 || !identity.answered) return kMaybeTheSameFile;
  if (record->volume != 0 || identity.volume != 0) {
    return record->volume == identity.volume ? kSameFile : kOtherFile;
  }
  return SameName(record->fullName, identity.name) ? kSameFile : kMaybeTheSameFile;
}

// A new record of the file numbered `number`, open as `file`, linked into
// the table; 0 without memory. Under the table's lock.
SharedTraceFile* AddRecord(ULONGLONG number, HANDLE file) {
  SharedTraceFile* added = static_cast<SharedTraceFile*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SharedTraceFile)));
  if (added == nullptr) return nullptr;
  added->fileNumber = number;
  added->identityFile = file;
  InitializeSRWLock(&added->writeLock);
  added->next = firstFile;
  firstFile = added;
  return added;
}

// The record of the file numbered `number`, open as `file`: the record of
// the same file, a new one, or the record of files without one. A file
// whose number another record has is told from it by its volume (and name);
// where the two may still be one file, each keeps a record of its own, and
// both take their lines for unknown from now on. Under the table's lock.
SharedTraceFile* RecordOf(ULONGLONG number, HANDLE file) {
  bool numberTaken = false;
  for (SharedTraceFile* record = firstFile; record != nullptr && !numberTaken;
       record = record->next) {
    numberTaken = record->fileNumber == number;
  }
  if (!numberTaken) {
    // A file without a record may be this one: it must not get a second.
    if (filesWithoutARecord.writers != 0) return &filesWithoutARecord;
    SharedTraceFile* added = AddRecord(number, file);
    return added != nullptr ? added : &filesWithoutARecord;
  }
  VolumeIdentity identity = IdentityOf(file);
  bool maybe = false;
  SharedTraceFile* found = nullptr;
  for (SharedTraceFile* record = firstFile; record != nullptr && found == nullptr;
       record = record->next) {
    if (record->fileNumber != number) continue;
    AskIdentityOf(record);
    Kinship kinship = KinshipOf(record, identity);
    if (kinship == kSameFile) found = record;
    if (kinship == kMaybeTheSameFile) maybe = true;
  }
  if (found == nullptr && filesWithoutARecord.writers == 0) found = AddRecord(number, file);
  if (found == nullptr) found = &filesWithoutARecord;
  if (found->identityFile != file || found->identityAsked != 0) {
    if (identity.name != nullptr) HeapFree(GetProcessHeap(), 0, identity.name);
    return found;
  }
  found->identityAsked = 1;
  found->identityAnswered = identity.answered ? 1 : 0;
  found->volume = identity.volume;
  found->fullName = identity.name;
  if (!maybe) return found;
  InterlockedExchange(&found->linesUnknown, 1);
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (record->fileNumber != number || KinshipOf(record, identity) != kMaybeTheSameFile) continue;
    InterlockedExchange(&record->linesUnknown, 1);
  }
  return found;
}

// Gives `record` a buffer of `bytes`, written through `file`, the handle of
// the writer that asks for it, which the record keeps from then on. Returns
// false, leaving it without, when the buffer or the flusher cannot be had.
// Under the table's lock, and not the write lock, which a writer of the
// file may hold in a write that its disk holds up: no writer uses the
// buffer before it is there (it is empty, `buffered` 0, since it was last
// freed), and its pointer, set last, tells that the rest is set.
bool MakeBuffer(SharedTraceFile* record, HANDLE file, uint32_t bytes) {
  char* buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
  if (buffer == nullptr) return false;
  if (EnsureBufferFlusher() == 0) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return false;
  }
  ++bufferedFiles;
  record->bufferRoom = bytes;
  record->bufferFile = file;
  InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&record->buffer), buffer);
  return true;
}

// Writes and frees the buffer of `record`. Under the table's lock.
void FreeBuffer(SharedTraceFile* record) {
  AcquireSRWLockExclusive(&record->writeLock);
  WriteTraceFileBuffer(record);
  HeapFree(GetProcessHeap(), 0, record->buffer);
  record->buffer = nullptr;
  record->bufferRoom = 0;
  CloseHandle(record->bufferFile);
  record->bufferFile = nullptr;
  ReleaseSRWLockExclusive(&record->writeLock);
  --bufferedFiles;
}

// Takes `lock`, trying `attempts` times a millisecond apart.
bool TryLockFor(SRWLOCK* lock, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (TryAcquireSRWLockExclusive(lock)) return true;
    if (attempt + 1 < attempts) Sleep(1);
  }
  return false;
}

}  // namespace

SharedTraceFile* AttachTraceFile(HANDLE file, uint32_t bufferBytes, bool* buffers) {
  *buffers = false;
  ULONGLONG number = 0;
  bool numbered = FileNumberOf(file, &number) != 0;
  AcquireSRWLockExclusive(&tableLock);
  SharedTraceFile* found = numbered ? RecordOf(number, file) : &filesWithoutARecord;
  ++found->writers;
  if (bufferBytes != 0 && found != &filesWithoutARecord) {
    *buffers = found->buffer != nullptr || MakeBuffer(found, file, bufferBytes);
    if (*buffers) ++found->bufferWriters;
  }
  ReleaseSRWLockExclusive(&tableLock);
  return found;
}

int DetachTraceFile(SharedTraceFile* shared, bool buffered, HANDLE file) {
  AcquireSRWLockExclusive(&tableLock);
  int kept = file != nullptr && shared->buffer != nullptr && shared->bufferFile == file;
  // The record's file is asked its volume through this handle no more: if
  // it was not yet, and the record stays, it is asked now.
  if (file != nullptr && shared->identityFile == file) {
    if (shared->writers > 1) AskIdentityOf(shared);
    shared->identityFile = nullptr;
  }
  if (buffered && shared->bufferWriters > 0 && --shared->bufferWriters == 0) FreeBuffer(shared);
  if (shared->writers > 0) --shared->writers;
  if (shared->writers == 0 && shared != &filesWithoutARecord) {
    SharedTraceFile** link = &firstFile;
    while (*link != nullptr && *link != shared) link = &(*link)->next;
    if (*link == shared) *link = shared->next;
    if (shared->fullName != nullptr) HeapFree(GetProcessHeap(), 0, shared->fullName);
    HeapFree(GetProcessHeap(), 0, shared);
  }
  ReleaseSRWLockExclusive(&tableLock);
  return kept;
}

void WriteTraceFileBuffer(SharedTraceFile* shared) {
  shared->heldAtLastLook = 0;
  if (shared->buffered == 0) return;
  // What the system refuses is dropped, as a connection's own write would
  // be; the file's last line is then unknown to every writer. The buffer
  // is emptied only once the write has returned: at the end of the process
  // a write that never returned is made again.
  if (WriteWhole(shared->bufferFile, shared->buffer, shared->buffered) == 0) ++shared->writes;
  shared->buffered = 0;
}

int LookAtTraceFileBuffers() {
  // In batches of records held open (counted among their writers) so that
  // no write happens under the table's lock: a file whose disk stalls must
  // not hold up the connections and ends of the others.
  enum { kBatch = 32 };
  AcquireSRWLockExclusive(&tableLock);
  uint32_t look = ++looks;
  looksWithoutABuffer = bufferedFiles != 0 ? 0 : looksWithoutABuffer + 1;
  bool ends = looksWithoutABuffer >= kLooksBeforeTheFlusherEnds;
  if (ends) BufferFlusherEnds();
  ReleaseSRWLockExclusive(&tableLock);
  if (ends) return 0;
  for (;;) {
    SharedTraceFile* batch[kBatch];
    int count = 0;
    AcquireSRWLockExclusive(&tableLock);
    for (SharedTraceFile* record = firstFile; record != nullptr && count < kBatch;
         record = record->next) {
      if (record->buffer == nullptr || record->lastLook == look) continue;
      record->lastLook = look;
      ++record->writers;
      batch[count++] = record;
    }
    ReleaseSRWLockExclusive(&tableLock);
    if (count == 0) return 1;
    for (int i = 0; i < count; ++i) {
      SharedTraceFile* record = batch[i];
      bool due = false;
      if (TryAcquireSRWLockExclusive(&record->writeLock)) {
        if (record->buffer != nullptr && record->writeUnderWay == 0) {
          if (record->buffered == 0) {
            record->heldAtLastLook = 0;
          } else if (record->heldAtLastLook != 0) {
            due = true;
            record->writeUnderWay = 1;
          } else {
            record->heldAtLastLook = 1;
          }
        }
        ReleaseSRWLockExclusive(&record->writeLock);
      }
      // The write, and the record's reference with it, goes to the pool;
      // where the pool takes nothing, it is made here after all.
      if (due && HandBufferWriteOver(record) != 0) continue;
      if (due) WriteHandedOverBuffer(record);
      else DetachTraceFile(record, false, nullptr);
    }
  }
}

void WriteHandedOverBuffer(SharedTraceFile* shared) {
  AcquireSRWLockExclusive(&shared->writeLock);
  if (shared->buffer != nullptr) WriteTraceFileBuffer(shared);
  shared->writeUnderWay = 0;
  ReleaseSRWLockExclusive(&shared->writeLock);
  DetachTraceFile(shared, false, nullptr);
}

void WriteEveryTraceFileBuffer(int attempts) {
  if (!TryLockFor(&tableLock, attempts)) return;
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (record->buffer == nullptr || !TryLockFor(&record->writeLock, attempts)) continue;
    WriteTraceFileBuffer(record);
    ReleaseSRWLockExclusive(&record->writeLock);
  }
  ReleaseSRWLockExclusive(&tableLock);
}

void WriteEveryTraceFileBufferAsTheProcessEnds() {
  // No lock: the table is sound to walk as it stands, since a record is
  // linked in whole and unlinked before it is freed, and a buffer's bytes
  // count only once copied in. A thread stopped in the middle of a buffer's
  // write left it full, so its bytes go out now, perhaps a second time,
  // rather than never.
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (record->buffer == nullptr || record->buffered == 0) continue;
    uint32_t length = record->buffered;
    record->buffered = 0;
    WriteWhole(record->bufferFile, record->buffer, length);
  }
}
