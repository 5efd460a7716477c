#include "core/memory_release.h"

#include <malloc.h>

namespace sk {

void bound_retained_memory() {
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlockBytes));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(kLargeBlockBytes));
}

void release_freed_memory() {
  ::malloc_trim(0);
}

}  // namespace sk
