#include "output/shared_trace_files.h"

#include <winternl.h>

#include "output/buffer_flusher.h"
#include "output/whole_write.h"

namespace {

// Statically initialised, so that nothing needs setting up at load.
SRWLOCK tableLock = SRWLOCK_INIT;
SharedTraceFile* firstFile = nullptr;
SharedTraceFile filesWithoutARecord = {0, SRWLOCK_INIT, 0, 1, 0,      nullptr, 0, 0, 0, 0,
                                       0, nullptr,      0, 0, nullptr};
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
// 0 when the system tells none.
int FileNumberOf(HANDLE file, LONGLONG* number) {
  enum { kFileInternalInformation = 6 };
  struct {
    LARGE_INTEGER indexNumber;
  } information;
  IO_STATUS_BLOCK status;
  if (NtQueryInformationFile(file, &status, &information, sizeof information,
                             static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation)) != 0) {
    return 0;
  }
  *number = information.indexNumber.QuadPart;
  return 1;
}

// The serial number of the volume `file` is on; 0 when the system tells none.
int VolumeOf(HANDLE file, DWORD* volume) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return 0;
  *volume = information.dwVolumeSerialNumber;
  return 1;
}

// The record of `fileNumber`, a new one, or the record of files without one.
// Under the table's lock.
SharedTraceFile* RecordOf(LONGLONG fileNumber) {
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (record->fileNumber == fileNumber) return record;
  }
  // A file without a record may be this one: it must not get a second.
  if (filesWithoutARecord.writers != 0) return &filesWithoutARecord;
  SharedTraceFile* added = static_cast<SharedTraceFile*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SharedTraceFile)));
  if (added == nullptr) return &filesWithoutARecord;
  added->fileNumber = fileNumber;
  InitializeSRWLock(&added->writeLock);
  added->next = firstFile;
  firstFile = added;
  return added;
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
  record->bufferVolumeKnown = 0;
  record->bufferFile = file;
  ReleaseSRWLockExclusive(&record->writeLock);
  return true;
}

// Whether `file` is on the volume of the file whose buffer `record` has,
// so that its writer may put its outputs there. Asked only of a second
// writer that buffers: the system takes long to tell a file's volume.
// Under the table's lock.
bool OnTheBuffersVolume(SharedTraceFile* record, HANDLE file) {
  if (record->bufferVolumeKnown == 0) {
    if (!VolumeOf(record->bufferFile, &record->bufferVolume)) return false;
    record->bufferVolumeKnown = 1;
  }
  DWORD volume = 0;
  return VolumeOf(file, &volume) != 0 && volume == record->bufferVolume;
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
  LONGLONG fileNumber = 0;
  bool identified = FileNumberOf(file, &fileNumber) != 0;
  AcquireSRWLockExclusive(&tableLock);
  SharedTraceFile* found = identified ? RecordOf(fileNumber) : &filesWithoutARecord;
  ++found->writers;
  if (bufferBytes != 0 && found != &filesWithoutARecord) {
    // A buffer must never take the text of another volume's file.
    *buffers = found->buffer == nullptr ? MakeBuffer(found, file, bufferBytes)
                                        : OnTheBuffersVolume(found, file);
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
    HeapFree(GetProcessHeap(), 0, shared);
  }
  ReleaseSRWLockExclusive(&tableLock);
  return kept;
}

void WriteTraceFileBuffer(SharedTraceFile* shared) {
  shared->heldAtLastLook = 0;
  if (shared->buffered == 0) return;
  uint32_t length = shared->buffered;
  shared->buffered = 0;
  // What the system refuses is dropped, as a connection's own write would
  // be; the file's last line is then unknown to every writer.
  if (WriteWhole(shared->bufferFile, shared->buffer, length) == 0) ++shared->writes;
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
      if (TryAcquireSRWLockExclusive(&record->writeLock)) {
        if (record->buffer != nullptr) {
          if (record->buffered == 0) {
            record->heldAtLastLook = 0;
          } else if (record->heldAtLastLook != 0) {
            WriteTraceFileBuffer(record);
          } else {
            record->heldAtLastLook = 1;
          }
        }
        ReleaseSRWLockExclusive(&record->writeLock);
      }
      DetachTraceFile(record, false, nullptr);
    }
  }
}

void WriteEveryTraceFileBuffer(int attempts, bool walkWithoutTableLock) {
  bool tableLocked = TryLockFor(&tableLock, attempts);
  if (!tableLocked && !walkWithoutTableLock) return;
  // Without the table's lock the walk is still sound: a record is linked in
  // whole, and unlinked before it is freed.
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (record->buffer == nullptr || !TryLockFor(&record->writeLock, attempts)) continue;
    WriteTraceFileBuffer(record);
    ReleaseSRWLockExclusive(&record->writeLock);
  }
  if (tableLocked) ReleaseSRWLockExclusive(&tableLock);
}
