/*
 * Starting a walk resets the cursor stored in the host's list itself, so walks over one list share
 * it.
 */
#include "core/host_list.h"

#include "core/request_block.h"

HostListWalk::HostListWalk(void* list)
    : list_(list), keptNode_(0), stepsSinceKept_(0), stepsBeforeNext_(1) {
  keptNode_ = ReadPointer<void>(list_, HostListField::First);
  WritePointer(list_, HostListField::Cursor, keptNode_);
}

int HostListCount(const void* list) { return ReadInt32(list, HostListField::Count); }
