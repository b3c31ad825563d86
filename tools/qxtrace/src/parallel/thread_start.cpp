#include "parallel/thread_start.h"

#include <system_error>

namespace qxtrace {

bool TryStartThread(const ThreadStarter* starter, std::vector<std::thread>& threads, std::function<void()> work) {
  // Room first, so that a started thread always finds its place.
  threads.reserve(threads.size() + 1);
  try {
    threads.push_back(starter != nullptr ? (*starter)(std::move(work)) : std::thread(std::move(work)));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace qxtrace
