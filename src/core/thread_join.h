// Joining the threads an owner keeps in a list, for the owners that start threads of their own
// (task pool, delayed calls, job threads, QUIT closers). Any thread but one of those in the list.
#pragma once

#include <thread>
#include <vector>

namespace sk {

// Joins every joinable thread of `threads`, in order, and empties the list.
void join_all(std::vector<std::thread>& threads);

}  // namespace sk
