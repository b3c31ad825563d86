#include "output/trace_file_writer.h"

#include <string.h>

#include "resources/resource_ids.h"
#include "text/text_length.h"
#include "text/text_ops.h"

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
      nameInUse_(0),
      sharedFile_(0),
      writesSeen_(0),
      holdsLock_(0) {}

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
  sharedFile_ = AttachTraceFile(handle);
  AcquireSRWLockExclusive(&sharedFile_->writeLock);
  writesSeen_ = sharedFile_->writes;
  ReleaseSRWLockExclusive(&sharedFile_->writeLock);
  return 1;
}

int TraceFileWriter::Write(const char* text) {
  if (fileHandle == 0 || text == 0) return 0;
  // Measured before the lock is taken: the text may be the host's.
  size_t length = TextLength(text);
  // Inside an output under way, the text is its next piece.
  int ownOutput = !holdsLock_;
  if (ownOutput) BeginOutput();
  int result = WritePiece(text, length);
  if (ownOutput) EndOutput();
  return result;
}

int TraceFileWriter::BeginOutput() {
  if (fileHandle == 0 || holdsLock_) return 0;
  AcquireSRWLockExclusive(&sharedFile_->writeLock);
  holdsLock_ = 1;
  return sharedFile_->linesUnknown != 0 || sharedFile_->writes != writesSeen_;
}

int TraceFileWriter::WritePiece(const char* bytes, size_t length) {
  if (!holdsLock_) return 0;
  // The system may take fewer bytes than it was given and say so (a disk
  // that fills up): the rest follows, until all is written or a write is
  // refused. An empty piece still makes its one call.
  size_t done = 0;
  BOOL accepted = TRUE;
  do {
    DWORD asked = static_cast<DWORD>(length - done);
    DWORD written = 0;
    accepted = WriteFile(fileHandle, bytes + done, asked, &written, 0);
    if (written > asked) written = asked;  // more than was asked cannot have gone
    done += written;
    if (!accepted || written == 0) break;
  } while (done < length);
  if (done == length && accepted) {
    writesSeen_ = ++sharedFile_->writes;
    return 1;
  }
  // What the file's last line holds is unknown now, to this writer too:
  // the next output of every writer opens a line of its own. The bytes not
  // written are dropped; none of them is tried again later.
  ++sharedFile_->writes;
  return 0;
}

void TraceFileWriter::EndOutput() {
  if (!holdsLock_) return;
  holdsLock_ = 0;
  ReleaseSRWLockExclusive(&sharedFile_->writeLock);
}

int TraceFileWriter::Close() {
  if (fileHandle == 0) return 1;
  EndOutput();
  DetachTraceFile(sharedFile_);
  sharedFile_ = 0;
  BOOL result = CloseHandle(fileHandle);
  fileHandle = 0;
  return result;
}
