#include "host/host_list.h"

#include "host/request_block.h"

// The host's lists reach the formatters through read-only views of its
// records; the cursor is the one field that a walk is expected to move.
HostListWalk::HostListWalk(const void* list)
    : list_(const_cast<void*>(list)), keptNode_(nullptr), stepsSinceKept_(0), stepsBeforeNext_(1) {
  keptNode_ = ReadPointer<void>(list_, HostListField::First);
  WritePointer(list_, HostListField::Cursor, keptNode_);
}

int HostListCount(const void* list) { return ReadInt32(list, HostListField::Count); }
