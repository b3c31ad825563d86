#pragma once
// Child processes of a test program that is its own child: the parent starts
// them all, lets them go at once when each is ready, and waits. Also the
// probe of whether the system appends atomically across processes, which
// the cross-process checks ask before they run.
//
// A child is started as: <program> <mode> <index> <parent process id> <arguments>

#include <windows.h>

#include <string>
#include <vector>

// Starts `count` children with `mode` and `arguments`, lets them go together,
// tells them to finish once every one has said it is done (or has ended),
// and waits for them. Returns their exit codes (all bits set for a child that
// did not start or did not end).
std::vector<DWORD> RunChildren(const std::string& mode, const std::string& arguments, int count);

// In a child: says it is ready and waits until all may go.
void ChildReadyThenGo(DWORD parent, int index);

// In a child: says its work is done and waits until every child's is, so that
// what a child writes last follows what every child wrote before.
void ChildDoneThenFinish(DWORD parent, int index);

// Whether the system itself puts concurrent appends of two processes at the
// end without losing any: children in mode "--append-probe" append fixed
// records through append-only handles with no lock of any kind.
bool SystemAppendsAtomicallyAcrossProcesses(const std::string& file);

// The child side of the probe; its arguments are the file's name.
int AppendProbeChild(DWORD parent, int index, const char* file);
