#include "output/shared_trace_files.h"

#include <winternl.h>

namespace {

// Statically initialised, so that nothing needs setting up at load.
SRWLOCK writeLock = SRWLOCK_INIT;

// Trace files open at once in one process: few. A file beyond these shares
// the record of the files that cannot be told apart.
enum { kTableSize = 32 };
SharedTraceFile files[kTableSize];
SharedTraceFile unidentifiedFiles;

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

}  // namespace

void LockTraceFiles() { AcquireSRWLockExclusive(&writeLock); }

void UnlockTraceFiles() { ReleaseSRWLockExclusive(&writeLock); }

SharedTraceFile* AttachTraceFile(HANDLE file) {
  LONGLONG fileNumber = 0;
  bool identified = FileNumberOf(file, &fileNumber) != 0;
  LockTraceFiles();
  SharedTraceFile* found = &unidentifiedFiles;
  if (identified) {
    SharedTraceFile* free = 0;
    for (SharedTraceFile& record : files) {
      if (record.writers == 0) {
        if (free == 0) free = &record;
        continue;
      }
      if (record.fileNumber == fileNumber) {
        found = &record;
        free = 0;
        break;
      }
    }
    if (free != 0) {
      free->fileNumber = fileNumber;
      free->writes = 0;
      found = free;
    }
  }
  ++found->writers;
  UnlockTraceFiles();
  return found;
}

void DetachTraceFile(SharedTraceFile* shared) {
  LockTraceFiles();
  if (shared->writers > 0) --shared->writers;
  UnlockTraceFiles();
}
