#include "core/host_list.h"

#include "core/request_block.h"

HostListWalk::HostListWalk(void* list) : list_(list) {
  WritePointer(list_, HostListField::Cursor, ReadPointer<void>(list_, HostListField::First));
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
  WritePointer(list_, HostListField::Cursor, next);
}

int HostListCount(const void* list) { return ReadInt32(list, HostListField::Count); }
