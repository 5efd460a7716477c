// Handing freed memory back to the system after large work. glibc keeps what a thread freed
// in its arena for later use, so the peak of one large listing would stay with the process
// for good; after such work the free pages are returned at once. Any thread.
#pragma once

#include <cstddef>

namespace sk {

// A listing with at least this many entries counts as large work.
inline constexpr size_t kLargeListingEntries = 10000;

// Fixes the allocator's bounds, before any thread starts: blocks of kLargeBlockBytes or more
// (a large answer's text) are mapped apart and unmapped when freed, and free memory at the top
// of a heap goes back above the same bound. glibc would otherwise raise both bounds to the
// largest block freed so far, and keep up to twice that unused in every arena.
inline constexpr size_t kLargeBlockBytes = size_t(1) << 20;
void bound_retained_memory();

// Returns the free pages of every allocator arena to the system (malloc_trim). Costs a few
// milliseconds on a large heap: for task threads, after the work is freed.
void release_freed_memory();

}  // namespace sk
