#include "output/trace_file_writer.h"

#include <string.h>

#include "resources/resource_ids.h"
#include "text/text_length.h"
#include "text/text_ops.h"

namespace {

// Serialises the module's own writes to its trace files. Where the system
// emulates an append-only handle by reading the size and then writing at
// that offset, two writers of this process could otherwise land on the same
// end. Statically initialised, so it needs no set-up at load.
SRWLOCK writeLock = SRWLOCK_INIT;

}  // namespace

void* TraceWriter::operator new(size_t size) noexcept {
  return HostAllocate(static_cast<uint32_t>(size));
}

void TraceWriter::operator delete(void* block) noexcept {
  if (block != 0) HostFree(block);
}

int IsNoticeFreeCommand(int32_t command) {
  switch (command) {
    case DBI_DYN_EXECUTE:
    case DBI_CURSOR_CONNECT:
    case DBI_CURSOR_CONNECTION:
    case DBI_CURSOR_LOGIN:
    case DBI_START_TEMPORARY_CONNECT:
    case 277:
    case 278:
      return 1;
    default:
      return 0;
  }
}

int CreateTraceWriter(HINSTANCE moduleInstance, RequestBlock* requestBlock,
                      TraceWriter** writerSlot) {
  TraceFileWriter* writer = new TraceFileWriter(moduleInstance, requestBlock);
  *writerSlot = writer;
  if (writer == 0) return 0;
  int32_t command = ReadInt32(requestBlock, RequestField::CommandCode);
  return writer->Open(IsNoticeFreeCommand(command) ? 0 : 1);
}

TraceFileWriter::TraceFileWriter(HINSTANCE moduleInstance, const RequestBlock* requestBlock)
    : fileHandle(0),
      fileName(0),
      moduleInstance(moduleInstance),
      hostHeap(ReadUInt32(requestBlock, RequestField::HostHeap)),
      nameInUse_(0) {}

TraceFileWriter::~TraceFileWriter() {
  if (fileName != 0) HostFree(fileName);
  fileName = 0;
  nameInUse_ = 0;
  Close();
}

int TraceFileWriter::Open(int showNotice) {
  char name[kTraceFileNameRoom];
  name[0] = 0;
  if (HostReadSetting("database", "DBTraceFile", "", name, sizeof name) != 0) {
    name[sizeof name - 1] = 0;  // the host's text is used as it is, but bounded
  } else {
    BuildDefaultTraceFileName(name, sizeof name);
  }

  size_t length = strlen(name);
  fileName = static_cast<char*>(HostAllocate(static_cast<uint32_t>(length + 1)));
  if (fileName != 0) {
    CopyText(fileName, length + 1, name);
    nameInUse_ = fileName;
  } else {
    // No block for the copy: the trace still goes to the file, named from
    // the local buffer for as long as Open runs.
    nameInUse_ = name;
  }

  if (showNotice != 0 && name[0] != 0) ShowTraceNotice();

  // Appending only: the system moves every write to the end of the file by
  // itself, so no writer can overwrite what another has written.
  HANDLE handle = name[0] != 0
                      ? CreateFileA(nameInUse_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, 0)
                      : INVALID_HANDLE_VALUE;
  if (nameInUse_ == name) nameInUse_ = 0;
  if (handle == INVALID_HANDLE_VALUE) {
    fileHandle = 0;
    char message[kTraceFileNameRoom];
    message[0] = 0;
    LoadStringA(moduleInstance, kTraceFileErrorString, message, sizeof message);
    MessageBoxA(0, message, "Error", MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
    return 0;
  }
  fileHandle = handle;
  return 1;
}

int TraceFileWriter::Write(const char* text) {
  if (fileHandle == 0 || text == 0) return 0;
  DWORD length = static_cast<DWORD>(TextLength(text));
  DWORD written = 0;
  AcquireSRWLockExclusive(&writeLock);
  BOOL result = WriteFile(fileHandle, text, length, &written, 0);
  ReleaseSRWLockExclusive(&writeLock);
  return result;
}

int TraceFileWriter::Close() {
  if (fileHandle == 0) return 1;
  BOOL result = CloseHandle(fileHandle);
  fileHandle = 0;
  return result;
}
