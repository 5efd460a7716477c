#include "core/memory_release.h"

#include <malloc.h>

namespace sk {

void release_freed_memory() {
  ::malloc_trim(0);
}

}  // namespace sk
