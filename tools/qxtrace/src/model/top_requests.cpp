/*
 * Keeps at most capacity_ requests in a heap whose front is the one that ranks last, so a newcomer
 * is compared with that one alone. Merge sends the other heap's requests through Offer, and Sorted
 * orders a copy.
 */
#include "model/top_requests.h"

#include <algorithm>

namespace qxtrace {

bool TopRequests::RanksBefore(const SlowRequest& a, const SlowRequest& b) {
  if (a.micros != b.micros) return a.micros > b.micros;
  if (a.file != b.file) return a.file < b.file;
  if (a.line != b.line) return a.line < b.line;
  return a.ordinal < b.ordinal;
}

void TopRequests::Keep(const SlowRequest& request) {
  if (capacity_ == 0) return;
  if (heap_.size() < capacity_) {
    heap_.push_back(request);
    std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
    return;
  }
  // Equal times get past MayKeep, so ties are settled here.
  if (!RanksBefore(request, heap_.front())) return;
  // Moves the weakest to the back, where the newcomer overwrites it.
  std::pop_heap(heap_.begin(), heap_.end(), RanksBefore);
  heap_.back() = request;
  std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
}

void TopRequests::Merge(const TopRequests& other) {
  for (const SlowRequest& request : other.heap_) Offer(request);
}

std::vector<SlowRequest> TopRequests::Sorted() const {
  std::vector<SlowRequest> sorted = heap_;
  std::sort(sorted.begin(), sorted.end(), RanksBefore);
  return sorted;
}

}  // namespace qxtrace
