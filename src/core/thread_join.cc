/*
 * Blocks until the listed threads have ended, then drops their handles.
 */
#include "core/thread_join.h"

namespace sk {

void join_all(std::vector<std::thread>& threads) {
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  threads.clear();
}

}  // namespace sk
