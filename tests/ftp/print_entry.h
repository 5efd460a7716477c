// Readable test failures for FileEntry values.
#pragma once

#include <ostream>

#include "core/file_entry.h"

namespace sk {

inline void PrintTo(const FileEntry& e, std::ostream* os) {
  *os << "{" << e.name << (e.isDir ? ", dir" : ", file") << (e.link ? ", link" : "")
      << ", size " << e.size << ", mtime " << e.mtime << "}";
}

}  // namespace sk
