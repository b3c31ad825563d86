/*
 * Runs a test program as several copies of itself and keeps them in step through named events. A
 * child sets its own ready event and waits for the shared go; it may later set done and wait for
 * finish. The parent creates each event before it starts the child that opens it, and both sides
 * build the name from the parent's process id. The append probe has two children write to one file
 * this way and judges by its final size.
 */
#include "support/child_processes.h"

#include <stdio.h>

#include "byte_text.h"

namespace {

const int kProbeRecords = 20000;
const int kProbeRecordSize = 32;

// For parent 1234, "ready" and index 1 this gives QxTraceChild-1234-ready-1; go and finish are
// shared by the children and use index 0.
std::string EventName(DWORD parent, const char* what, int index) {
  char name[64];
  snprintf(name, sizeof name, "QxTraceChild-%lu-%s-%d", parent, what, index);
  return name;
}

void Signal(DWORD parent, const char* what, int index) {
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, EventName(parent, what, index).c_str());
  SetEvent(event);
  CloseHandle(event);
}

void Await(DWORD parent, const char* what, DWORD milliseconds) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, EventName(parent, what, 0).c_str());
  WaitForSingleObject(event, milliseconds);
  CloseHandle(event);
}

}  // namespace

std::vector<DWORD> RunChildren(const std::string& mode, const std::string& arguments, int count) {
  char self[MAX_PATH];
  GetModuleFileNameA(0, self, sizeof self);
  DWORD parent = GetCurrentProcessId();
  // Manual reset, so that one SetEvent releases all the children and a child that comes to wait
  // later still passes.
  HANDLE go = CreateEventA(0, TRUE, FALSE, EventName(parent, "go", 0).c_str());
  HANDLE finish = CreateEventA(0, TRUE, FALSE, EventName(parent, "finish", 0).c_str());
  std::vector<HANDLE> ready, done;
  std::vector<PROCESS_INFORMATION> children;
  for (int i = 0; i < count; ++i) {
    ready.push_back(CreateEventA(0, TRUE, FALSE, EventName(parent, "ready", i).c_str()));
    done.push_back(CreateEventA(0, TRUE, FALSE, EventName(parent, "done", i).c_str()));
    std::string command = "\"" + std::string(self) + "\" " + mode + " " + std::to_string(i) + " " +
                          std::to_string(parent) + " " + arguments;
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(0, line.data(), 0, 0, FALSE, 0, 0, 0, &startup, &process)) {
      children.push_back(process);
    }
  }
  // A child that never signals ready costs the full five minutes here, after which the others are
  // let go all the same.
  WaitForMultipleObjects(static_cast<DWORD>(ready.size()), ready.data(), TRUE, 300000);
  SetEvent(go);
  // Each child either says it is done and waits to finish, or just ends.
  for (size_t i = 0; i < children.size(); ++i) {
    HANDLE either[2] = {done[i], children[i].hProcess};
    WaitForMultipleObjects(2, either, FALSE, 600000);
  }
  SetEvent(finish);
  std::vector<DWORD> codes;
  for (PROCESS_INFORMATION& child : children) {
    WaitForSingleObject(child.hProcess, 600000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(child.hProcess, &code);
    codes.push_back(code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  }
  codes.resize(count, 0xFFFFFFFF);  // a child that never started
  for (HANDLE h : ready) CloseHandle(h);
  for (HANDLE h : done) CloseHandle(h);
  CloseHandle(go);
  CloseHandle(finish);
  return codes;
}

void ChildReadyThenGo(DWORD parent, int index) {
  Signal(parent, "ready", index);
  Await(parent, "go", 300000);
}

void ChildDoneThenFinish(DWORD parent, int index) {
  Signal(parent, "done", index);
  Await(parent, "finish", 600000);
}

bool SystemAppendsAtomicallyAcrossProcesses(const std::string& file) {
  // Bytes left from an earlier run would count towards the size checked below.
  DeleteFileA(file.c_str());
  for (DWORD code : RunChildren("--append-probe", "\"" + file + "\"", 2)) {
    if (code != 0) return false;
  }
  std::string bytes;
  ReadWholeFile(file, &bytes);
  // 2 children times 20000 records of 32 bytes make 1280000; an append that overwrote another
  // leaves the file shorter.
  return bytes.size() == static_cast<size_t>(2 * kProbeRecords * kProbeRecordSize);
}

int AppendProbeChild(DWORD parent, int index, const char* file) {
  // Append access without FILE_WRITE_DATA makes the system put each write at the current end of
  // the file.
  HANDLE handle = CreateFileA(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  if (handle == INVALID_HANDLE_VALUE) return 2;
  // The file is open before ready is signalled, so that both children go straight to writing and
  // their appends can overlap.
  ChildReadyThenGo(parent, index);
  for (int i = 0; i < kProbeRecords; ++i) {
    char record[kProbeRecordSize + 1];
    snprintf(record, sizeof record, "P%d-%026d\n", index, i);
    DWORD written;
    WriteFile(handle, record, kProbeRecordSize, &written, 0);
  }
  CloseHandle(handle);
  return 0;
}
