#include "output/shared_trace_files.h"

#include "output/buffer_flusher.h"
#include "output/whole_write.h"

namespace {

// Statically initialised, so that nothing needs setting up at load.
SRWLOCK tableLock = SRWLOCK_INIT;
SharedTraceFile* firstFile = nullptr;
SharedTraceFile filesWithoutARecord = {0, 0, 0, nullptr, SRWLOCK_INIT, 0, 1, 0, nullptr, 0,
                                       0, 0, 0, 0,       0,            nullptr, nullptr};
// Records that have a buffer.
uint32_t bufferedFiles = 0;
// The number of the flusher's last look, and how many looks in a row have
// found no buffer. The flusher ends after a second of them: starting a
// thread costs the system near a millisecond under Wine, which connections
// that follow one another closely should not pay each.
uint32_t looks = 0;
uint32_t looksWithoutABuffer = 0;
enum : uint32_t { kLooksBeforeTheFlusherEnds = 10 };

// What tells the file open as `file` from others: its number, and its
// volume's serial number where the system gives one that is not 0. Where
// it gives 0, the file's full name as the system resolves it, from the
// process heap (0 when it gives none): two volumes without a serial may
// hold files of one number, but not under one name.
struct FileIdentity {
  bool numberKnown;
  bool volumeKnown;
  ULONGLONG number;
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

FileIdentity IdentityOf(HANDLE file) {
  FileIdentity identity = {false, false, 0, 0, nullptr};
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return identity;
  identity.numberKnown = true;
  identity.number = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) |
                    information.nFileIndexLow;
  identity.volume = information.dwVolumeSerialNumber;
  identity.volumeKnown = identity.volume != 0;
  if (!identity.volumeKnown) identity.name = FullNameOf(file);
  return identity;
}

bool SameName(const char* one, const char* other) {
  if (one == nullptr || other == nullptr) return false;
  while (*one != 0 && *one == *other) ++one, ++other;
  return *one == *other;
}

// Whether `record` is the record of the file `identity` tells.
bool IsRecordOf(const SharedTraceFile* record, const FileIdentity& identity) {
  if (!identity.numberKnown || record->fileNumber != identity.number) return false;
  if (identity.volumeKnown) return record->volumeKnown != 0 && record->volume == identity.volume;
  return record->volumeKnown == 0 && SameName(record->fullName, identity.name);
}

// A new record for `identity`, linked into the table, which takes its name;
// 0 without memory. Under the table's lock.
SharedTraceFile* AddRecord(const FileIdentity& identity) {
  SharedTraceFile* added = static_cast<SharedTraceFile*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SharedTraceFile)));
  if (added == nullptr) return nullptr;
  added->fileNumber = identity.number;
  added->volume = identity.volume;
  added->volumeKnown = identity.volumeKnown ? 1 : 0;
  added->fullName = identity.name;
  InitializeSRWLock(&added->writeLock);
  added->next = firstFile;
  firstFile = added;
  return added;
}

// A new record of a file whose volume is not known. Where another such
// record has the same number, or the number is not known, the two may be
// one file (under two names, or none), and both take their lines for
// unknown from now on. Under the table's lock.
SharedTraceFile* RecordWithoutVolume(const FileIdentity& identity) {
  SharedTraceFile* added = AddRecord(identity);
  if (added == nullptr) return nullptr;
  for (SharedTraceFile* record = added->next; record != nullptr; record = record->next) {
    if (record->volumeKnown != 0) continue;
    if (!identity.numberKnown || record->fileNumber == identity.number) {
      InterlockedExchange(&record->linesUnknown, 1);
      InterlockedExchange(&added->linesUnknown, 1);
    }
  }
  if (!identity.numberKnown) InterlockedExchange(&added->linesUnknown, 1);
  return added;
}

// The record of the file, a new one, or the record of files without one.
// Under the table's lock.
SharedTraceFile* RecordOf(const FileIdentity& identity) {
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (IsRecordOf(record, identity)) return record;
  }
  // A file without a record may be this one: it must not get a second.
  if (filesWithoutARecord.writers != 0) return &filesWithoutARecord;
  SharedTraceFile* record = identity.volumeKnown ? AddRecord(identity) : RecordWithoutVolume(identity);
  return record != nullptr ? record : &filesWithoutARecord;
}

// Gives `record` a buffer of `bytes`, written through `file`, the handle of
// the writer that asks for it, which the record keeps from then on. Returns
// false, leaving it without, when the buffer or the flusher cannot be had.
// Under the table's lock.
bool MakeBuffer(SharedTraceFile* record, HANDLE file, uint32_t bytes) {
  char* buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
  if (buffer == nullptr) return false;
  if (EnsureBufferFlusher() == 0) {
    HeapFree(GetProcessHeap(), 0, buffer);
    return false;
  }
  ++bufferedFiles;
  AcquireSRWLockExclusive(&record->writeLock);
  record->buffer = buffer;
  record->bufferRoom = bytes;
  record->buffered = 0;
  record->heldAtLastLook = 0;
  record->writeUnderWay = 0;
  record->bufferFile = file;
  ReleaseSRWLockExclusive(&record->writeLock);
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
  // Asked before the table's lock is taken: the system may take a while.
  const FileIdentity identity = IdentityOf(file);
  AcquireSRWLockExclusive(&tableLock);
  SharedTraceFile* found = RecordOf(identity);
  if (identity.name != nullptr && found->fullName != identity.name) {
    HeapFree(GetProcessHeap(), 0, identity.name);
  }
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
