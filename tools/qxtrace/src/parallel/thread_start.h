// Starting a thread, which the system may refuse (a process limit on
// threads, no memory for a stack): the readers then go on with the threads
// they have, down to none besides the calling one.
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace qxtrace {

// How a thread starts: std::thread's way, or a test's that refuses some.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// Starts `work` on a new thread, added to `threads`, through `starter`
// (null: std::thread). Returns false when the system refused it.
bool TryStartThread(const ThreadStarter* starter, std::vector<std::thread>& threads,
                    std::function<void()> work);

}  // namespace qxtrace
