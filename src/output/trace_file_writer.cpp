#include "output/trace_file_writer.h"

#include <string.h>

#include "output/clock_line.h"
#include "resources/resource_ids.h"
#include "text/text_length.h"
#include "text/text_ops.h"
#include "output/whole_write.h"
#include "vocabulary/dbi_commands.h"

void* TraceWriter::operator new(size_t size) noexcept {
  return HostAllocate(static_cast<uint32_t>(size));
}

void TraceWriter::operator delete(void* block) noexcept {
  if (block != nullptr) HostFree(block);
}

int CreateTraceWriter(HINSTANCE moduleInstance, RequestBlock* requestBlock, uint32_t bufferKiB,
                      TraceWriter** writerSlot) {
  TraceFileWriter* writer = new TraceFileWriter(moduleInstance, requestBlock, bufferKiB * 1024);
  *writerSlot = writer;
  if (writer == nullptr) return 0;
  int32_t command = ReadInt32(requestBlock, RequestField::CommandCode);
  return writer->Open(!IsNoticeFreeCommand(command));
}

TraceFileWriter::TraceFileWriter(HINSTANCE moduleInstance, const RequestBlock* requestBlock,
                                 uint32_t bufferBytes)
    : fileHandle(nullptr),
      fileName(nullptr),
      moduleInstance(moduleInstance),
      hostHeap(ReadUInt32(requestBlock, RequestField::HostHeap)),
      nameInUse_(nullptr),
      sharedFile_(nullptr),
      writesSeen_(0),
      holdsLock_(false),
      bufferBytes_(bufferBytes),
      buffers_(false) {}

TraceFileWriter::~TraceFileWriter() {
  if (fileName != nullptr) HostFree(fileName);
  fileName = nullptr;
  nameInUse_ = nullptr;
  Close();
}

int TraceFileWriter::Open(bool showNotice) {
  char name[kTraceFileNameRoom];
  name[0] = 0;
  if (HostReadSetting("database", "DBTraceFile", "", name, sizeof name) != 0) {
    name[sizeof name - 1] = 0;  // the host's text is used as it is, but bounded
  } else {
    BuildDefaultTraceFileName(name, sizeof name);
  }

  size_t length = strlen(name);
  fileName = static_cast<char*>(HostAllocate(static_cast<uint32_t>(length + 1)));
  if (fileName != nullptr) {
    CopyText(fileName, length + 1, name);
    nameInUse_ = fileName;
  } else {
    // No block for the copy: the trace still goes to the file, named from
    // the local buffer for as long as Open runs.
    nameInUse_ = name;
  }

  if (showNotice && name[0] != 0) ShowTraceNotice();

  // Appending only: the system moves every write to the end of the file by
  // itself, so no writer can overwrite what another has written.
  HANDLE handle =
      name[0] != 0
          ? CreateFileA(nameInUse_, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
          : INVALID_HANDLE_VALUE;
  if (nameInUse_ == name) nameInUse_ = nullptr;
  if (handle == INVALID_HANDLE_VALUE) {
    fileHandle = nullptr;
    char message[kTraceFileNameRoom];
    message[0] = 0;
    LoadStringA(moduleInstance, kTraceFileErrorString, message, sizeof message);
    MessageBoxA(nullptr, message, "Error", MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
    return 0;
  }
  fileHandle = handle;
  sharedFile_ = AttachTraceFile(handle, bufferBytes_, &buffers_);
  AcquireSRWLockExclusive(&sharedFile_->writeLock);
  writesSeen_ = sharedFile_->writes;
  ReleaseSRWLockExclusive(&sharedFile_->writeLock);
  return 1;
}

int TraceFileWriter::Write(const char* text) {
  if (fileHandle == nullptr || text == nullptr) return 0;
  // Measured before the lock is taken: the text may be the host's.
  size_t length = TextLength(text);
  // Inside an output under way, the text is its next piece.
  bool ownOutput = !holdsLock_;
  if (ownOutput) BeginOutput(length);
  int result = WritePiece(text, length);
  if (ownOutput) EndOutput();
  return result;
}

bool TraceFileWriter::BeginOutput(size_t length) {
  if (fileHandle == nullptr || holdsLock_) return false;
  AcquireSRWLockExclusive(&sharedFile_->writeLock);
  holdsLock_ = true;
  // Before the answer: when the buffer's write is refused, the output must
  // know that the file's last line is unknown.
  if (BufferGoesFirst(length)) WriteTraceFileBuffer(sharedFile_);
  return sharedFile_->linesUnknown != 0 || sharedFile_->writes != writesSeen_;
}

bool TraceFileWriter::BufferGoesFirst(size_t length) const {
  SharedTraceFile* file = sharedFile_;
  return file->buffered != 0 && (!buffers_ || length > file->bufferRoom - file->buffered);
}

int TraceFileWriter::WritePiece(const char* bytes, size_t length) {
  if (!holdsLock_) return 0;
  SharedTraceFile* file = sharedFile_;
  // What waits in the buffer was written before this piece, so it goes
  // first when the piece goes straight to the file or does not fit.
  bool lineKnown = true;
  if (BufferGoesFirst(length)) {
    uint32_t writes = file->writes;
    WriteTraceFileBuffer(file);
    lineKnown = file->writes == writes;
  }
  if (buffers_ && length <= file->bufferRoom - file->buffered) {
    CopyBytes(file->buffer + file->buffered, bytes, length);
    file->buffered += static_cast<uint32_t>(length);
    ++file->writes;
    if (lineKnown) writesSeen_ = file->writes;
    return 1;
  }
  if (WriteWhole(fileHandle, bytes, length) != 0) {
    ++file->writes;
    if (lineKnown) writesSeen_ = file->writes;
    return 1;
  }
  // What the file's last line holds is unknown now, to this writer too:
  // the next output of every writer opens a line of its own. The bytes not
  // written are dropped; none of them is tried again later.
  ++file->writes;
  return 0;
}

void TraceFileWriter::EndOutput() {
  if (!holdsLock_) return;
  holdsLock_ = false;
  ReleaseSRWLockExclusive(&sharedFile_->writeLock);
}

size_t TraceFileWriter::ClockLine(char* out, size_t size, bool connectionStarts) {
  if (!holdsLock_) return 0;
  SharedTraceFile* file = sharedFile_;
  // The tick count costs little; the wall clock is read only once it says
  // that a second has passed.
  ULONGLONG tick = GetTickCount64();
  if (!connectionStarts && file->clockLines != 0 && tick - file->clockTick < 1000) return 0;
  size_t length = ReadClockLine(out, size);
  if (length == 0) return 0;
  file->clockTick = tick;
  file->clockLines = 1;
  return length;
}

void TraceFileWriter::Flush() {
  if (fileHandle == nullptr || holdsLock_) return;
  AcquireSRWLockExclusive(&sharedFile_->writeLock);
  WriteTraceFileBuffer(sharedFile_);
  ReleaseSRWLockExclusive(&sharedFile_->writeLock);
}

int TraceFileWriter::Close() {
  if (fileHandle == nullptr) return 1;
  EndOutput();
  // The connection's trace is in the file when it ends, whoever else
  // still writes into the buffer.
  if (buffers_) Flush();
  // The handle that the file's buffer is written through stays open for
  // it; the record closes it.
  int kept = DetachTraceFile(sharedFile_, buffers_, fileHandle);
  buffers_ = false;
  sharedFile_ = nullptr;
  BOOL result = kept != 0 ? TRUE : CloseHandle(fileHandle);
  fileHandle = nullptr;
  return result;
}
