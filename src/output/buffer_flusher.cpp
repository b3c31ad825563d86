#include "output/buffer_flusher.h"

#include <windows.h>

#include "output/shared_trace_files.h"

namespace {

enum : DWORD { kLookInterval = 100 };
// Tries of a lock, a millisecond apart, before a fatal exception gives up
// on a buffer: a lock is held only for a copy or a write, unless its holder
// is the thread that faulted.
enum { kFaultLockAttempts = 50 };

// Whether the thread runs; the handler; and the module, of which the
// running thread holds a reference. Changed under the table lock.
bool running = false;
PVOID exceptionHandler = nullptr;
HMODULE ownModule = nullptr;

DWORD WINAPI FlusherMain(void*) {
  do {
    Sleep(kLookInterval);
  } while (LookAtTraceFileBuffers() != 0);
  FreeLibraryAndExitThread(ownModule, 0);
}

// Exceptions after which a process seldom goes on: the buffers are written
// first. Breakpoints, guard pages, C++ exceptions and the like, which hosts
// raise and handle in the normal way of things, are let pass untouched.
bool IsFatal(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
    case EXCEPTION_INVALID_DISPOSITION:
    case 0xC0000374:  // the heap found itself damaged
    case 0xC0000409:  // a stack buffer overrun, or a fast fail
      return true;
    default:
      return false;
  }
}

// Allocates nothing and waits on no lock for good; never handles the
// exception itself.
LONG WINAPI WriteBuffersOnFatalException(EXCEPTION_POINTERS* exception) {
  if (exception != nullptr && exception->ExceptionRecord != nullptr &&
      IsFatal(exception->ExceptionRecord->ExceptionCode)) {
    WriteEveryTraceFileBuffer(kFaultLockAttempts);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// A thread of the pool writes one buffer; the reference to the module that
// HandBufferWriteOver took goes once the callback has returned.
VOID CALLBACK WriteBufferInThePool(PTP_CALLBACK_INSTANCE instance, void* file) {
  WriteHandedOverBuffer(static_cast<SharedTraceFile*>(file));
  FreeLibraryWhenCallbackReturns(instance, ownModule);
}

}  // namespace

int HandBufferWriteOver(SharedTraceFile* file) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCSTR>(&WriteBufferInThePool), &module)) {
    return 0;
  }
  if (TrySubmitThreadpoolCallback(&WriteBufferInThePool, file, nullptr)) return 1;
  FreeLibrary(module);
  return 0;
}

int EnsureBufferFlusher() {
  if (running) {
    // A handler that the host added at the head since goes after ours
    // again: what the new buffer takes is written before it sees a fault.
    PVOID first = AddVectoredExceptionHandler(1, &WriteBuffersOnFatalException);
    if (first != nullptr) {
      RemoveVectoredExceptionHandler(exceptionHandler);
      exceptionHandler = first;
    }
    return 1;
  }
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCSTR>(&FlusherMain), &module)) {
    return 0;
  }
  PVOID handler = AddVectoredExceptionHandler(1, &WriteBuffersOnFatalException);
  ownModule = module;
  HANDLE thread =
      handler != nullptr ? CreateThread(nullptr, 0, &FlusherMain, nullptr, 0, nullptr) : nullptr;
  if (thread == nullptr) {
    if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
    FreeLibrary(module);
    return 0;
  }
  CloseHandle(thread);
  exceptionHandler = handler;
  running = true;
  return 1;
}

void BufferFlusherEnds() {
  if (exceptionHandler != nullptr) RemoveVectoredExceptionHandler(exceptionHandler);
  exceptionHandler = nullptr;
  running = false;
}

void WriteBuffersAtTheEnd(bool processEnds) {
  if (processEnds) {
    WriteEveryTraceFileBufferAsTheProcessEnds();
  } else {
    WriteEveryTraceFileBuffer(1);
  }
}
