// FileStamp: a local file's size and modification time as a transfer left it, which the sync
// history keeps as the file's baseline, and the file system it lies on. Plain values; any
// thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace sk {

struct FileStamp {
  int64_t mtime = 0;    // whole seconds since 1970 (UTC); negative before 1970
  uint64_t size = 0;    // bytes
  uint64_t device = 0;  // st_dev of the file system that holds the file

  bool operator==(const FileStamp&) const = default;
};

inline FileStamp file_stamp_of(const struct stat& st) {
  return FileStamp{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<uint64_t>(st.st_size),
                   static_cast<uint64_t>(st.st_dev)};
}

// True when `before` and `after` (fstat of one open file) show the same size and the same
// modification time to the nanosecond: nothing wrote to the file in between.
inline bool same_content_stamp(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

}  // namespace sk
