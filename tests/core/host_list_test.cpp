// The walk of a host list, on lists as the host builds them and on broken ones.

#include <gtest/gtest.h>

#include <vector>

#include "host/host_list.h"
#include "support/request_builder.h"

namespace {

// Walks `list` and returns the elements seen, in order.
std::vector<const void*> Walk(void* list) {
  std::vector<const void*> seen;
  for (HostListWalk walk(list); const void* element = walk.Element(); walk.Next()) {
    seen.push_back(element);
    if (seen.size() > 100) break;  // a walk that does not end fails below
  }
  return seen;
}

TEST(HostListWalk, VisitsEveryElementAndLeavesTheCursorAtZero) {
  RequestBuilder records;
  int a = 1, b = 2, c = 3;
  unsigned char* list = records.HostList({&a, &b, &c});
  EXPECT_EQ((std::vector<const void*>{&a, &b, &c}), Walk(list));
  EXPECT_EQ(nullptr, GetPointer(list, HostList::Cursor));
}

TEST(HostListWalk, NodeWithoutElementEndsTheWalkThere) {
  RequestBuilder records;
  int a = 1, c = 3;
  unsigned char* list = records.HostList({&a, nullptr, &c});
  EXPECT_EQ(std::vector<const void*>{&a}, Walk(list));
  unsigned char* first = GetPointer<unsigned char>(list, HostList::First);
  EXPECT_EQ(GetPointer(first, HostList::NodeNext), GetPointer(list, HostList::Cursor))
      << "the cursor stays on that node";
}

TEST(HostListWalk, NodesInACircleEndTheWalk) {
  RequestBuilder records;
  int values[5] = {};
  std::vector<void*> elements;
  for (int& v : values) elements.push_back(&v);
  for (size_t circle = 1; circle <= elements.size(); ++circle) {
    // The last node is never reached: the tail runs back into the list.
    unsigned char* list = records.HostList(elements);
    std::vector<unsigned char*> nodes;
    for (unsigned char* node = GetPointer<unsigned char>(list, HostList::First); node != nullptr;
         node = GetPointer<unsigned char>(node, HostList::NodeNext)) {
      nodes.push_back(node);
    }
    PutPointer(nodes.back(), HostList::NodeNext, nodes[nodes.size() - circle]);
    PutPointer(list, HostList::Last, records.Record(HostList::NodeSize));
    // Every element once, then at most two more rounds before the circle is
    // found.
    std::vector<const void*> seen = Walk(list);
    ASSERT_LE(seen.size(), 3 * elements.size()) << "circle of " << circle;
    EXPECT_EQ(std::vector<const void*>(elements.begin(), elements.end()),
              std::vector<const void*>(seen.begin(), seen.begin() + elements.size()));
    EXPECT_EQ(nullptr, GetPointer(list, HostList::Cursor));
  }
}

}  // namespace
