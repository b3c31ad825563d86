#pragma once
// Walks a host list the way the host expects it to be walked: the list's own
// cursor field follows the walk and is left where the walk stops (0 after the
// last node, or the node whose element is 0). The cursor is the one field of
// the host's records that a reader writes; the walk changes nothing else. A
// list whose nodes run in a circle that never reaches the last node ends the
// walk too, once the circle is found, rather than holding the host's thread
// for ever. Not thread-safe: the list belongs to the request being handled.
//
//   for (HostListWalk walk(list); const void* element = walk.Element(); walk.Next())

#include <stdint.h>

#include "host/request_block.h"

class HostListWalk {
 public:
  // Sets the list's cursor to its first node.
  explicit HostListWalk(const void* list);

  // Returns the element of the cursor node, or a null pointer when the
  // cursor is 0.
  const void* Element() const {
    void* node = ReadPointer<void>(list_, HostListField::Cursor);
    return node != nullptr ? ReadPointer<void>(node, HostListNodeField::Element) : nullptr;
  }

  // Moves the cursor to the next node, or to 0 after the last one.
  void Next() {
    void* node = ReadPointer<void>(list_, HostListField::Cursor);
    void* next = nullptr;
    if (node != nullptr && node != ReadPointer<void>(list_, HostListField::Last)) {
      next = ReadPointer<void>(node, HostListNodeField::Next);
    }
    if (next != nullptr && next == keptNode_) {
      next = nullptr;  // back at a node already walked: the nodes run in a circle
    } else if (++stepsSinceKept_ == stepsBeforeNext_) {
      keptNode_ = next;
      stepsSinceKept_ = 0;
      stepsBeforeNext_ *= 2;
    }
    WritePointer(list_, HostListField::Cursor, next);
  }

 private:
  // The list whose cursor the walk moves.
  void* list_;
  // Finding a circle (Brent's way): a node kept aside, replaced after twice
  // as many steps each time; meeting it again means the nodes run in a circle.
  void* keptNode_;
  uint32_t stepsSinceKept_;
  uint32_t stepsBeforeNext_;
};

// Returns the list's element count.
int HostListCount(const void* list);
