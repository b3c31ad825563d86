#include "core/host_list.h"

#include "core/request_block.h"

HostListWalk::HostListWalk(void* list)
    : list_(list), keptNode_(0), stepsSinceKept_(0), stepsBeforeNext_(1) {
  keptNode_ = ReadPointer<void>(list_, HostListField::First);
  WritePointer(list_, HostListField::Cursor, keptNode_);
}

void* HostListWalk::Element() const {
  void* node = ReadPointer<void>(list_, HostListField::Cursor);
  return node != 0 ? ReadPointer<void>(node, HostListNodeField::Element) : 0;
}

void HostListWalk::Next() {
  void* node = ReadPointer<void>(list_, HostListField::Cursor);
  void* next = 0;
  if (node != 0 && node != ReadPointer<void>(list_, HostListField::Last)) {
    next = ReadPointer<void>(node, HostListNodeField::Next);
  }
  if (next != 0 && next == keptNode_) {
    next = 0;  // back at a node already walked: the nodes run in a circle
  } else if (++stepsSinceKept_ == stepsBeforeNext_) {
    keptNode_ = next;
    stepsSinceKept_ = 0;
    stepsBeforeNext_ *= 2;
  }
  WritePointer(list_, HostListField::Cursor, next);
}

int HostListCount(const void* list) { return ReadInt32(list, HostListField::Count); }
