#include "output/shared_trace_files.h"

#include <winternl.h>

namespace {

// Statically initialised, so that nothing needs setting up at load.
SRWLOCK tableLock = SRWLOCK_INIT;
SharedTraceFile* firstFile = nullptr;
SharedTraceFile filesWithoutARecord = {0, SRWLOCK_INIT, 0, 1, 0, nullptr};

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

// The record of `fileNumber`, a new one, or the record of files without one.
// Under the table's lock.
SharedTraceFile* RecordOf(LONGLONG fileNumber) {
  for (SharedTraceFile* record = firstFile; record != nullptr; record = record->next) {
    if (record->fileNumber == fileNumber) return record;
  }
  // A file without a record may be this one: it must not get a second.
  if (filesWithoutARecord.writers != 0) return &filesWithoutARecord;
  SharedTraceFile* added =
      static_cast<SharedTraceFile*>(HeapAlloc(GetProcessHeap(), 0, sizeof(SharedTraceFile)));
  if (added == nullptr) return &filesWithoutARecord;
  added->fileNumber = fileNumber;
  InitializeSRWLock(&added->writeLock);
  added->writes = 0;
  added->linesUnknown = 0;
  added->writers = 0;
  added->next = firstFile;
  firstFile = added;
  return added;
}

}  // namespace

SharedTraceFile* AttachTraceFile(HANDLE file) {
  LONGLONG fileNumber = 0;
  bool identified = FileNumberOf(file, &fileNumber) != 0;
  AcquireSRWLockExclusive(&tableLock);
  SharedTraceFile* found = identified ? RecordOf(fileNumber) : &filesWithoutARecord;
  ++found->writers;
  ReleaseSRWLockExclusive(&tableLock);
  return found;
}

void DetachTraceFile(SharedTraceFile* shared) {
  AcquireSRWLockExclusive(&tableLock);
  if (shared->writers > 0) --shared->writers;
  if (shared->writers == 0 && shared != &filesWithoutARecord) {
    SharedTraceFile** link = &firstFile;
    while (*link != nullptr && *link != shared) link = &(*link)->next;
    if (*link == shared) *link = shared->next;
    HeapFree(GetProcessHeap(), 0, shared);
  }
  ReleaseSRWLockExclusive(&tableLock);
}
