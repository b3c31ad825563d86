#include "parallel/thread_start.h"

#include <new>
#include <system_error>

#include "parallel/memory_running_out.h"

namespace qxtrace {

bool TryStartThread(const ThreadStarter* starter, std::vector<std::thread>& threads,
                    std::function<void()> work) {
  // Room first, so that a started thread always finds its place.
  threads.reserve(threads.size() + 1);
  // Each thread is ready, while there is room, for memory running out.
  std::function<void()> prepared = [work = std::move(work)] {
    PrepareForMemoryRunningOut();
    work();
  };
  try {
    threads.push_back(starter != nullptr ? (*starter)(std::move(prepared))
                                         : std::thread(std::move(prepared)));
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qxtrace
