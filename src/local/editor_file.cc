#include "local/editor_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_read.h"
#include "core/file_write.h"
#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/slash_path.h"
#include "core/unicode.h"
#include "core/unique_fd.h"
#include "local/site_root.h"

namespace sk {
namespace {

// Makes room for `size` bytes in the open file before any of its old content is cut: a full
// disk then fails here and leaves the file as it was. Where the file system cannot reserve,
// the part beyond the old end is written first, which claims the same room; a failure there
// cuts the file back to its old length.
Status reserve_in_place(int fd, const std::string& content, off_t old_size) {
  const off_t size = static_cast<off_t>(content.size());
  if (size <= old_size) return {};
  if (retry_eintr([&] { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }) == 0) return {};
  if (errno != EOPNOTSUPP && errno != ENOSYS) return last_os_error();
  if (::lseek(fd, old_size, SEEK_SET) < 0) return last_os_error();
  Status st = write_all(fd, std::string_view(content).substr(static_cast<size_t>(old_size)));
  if (!st.ok()) (void)::ftruncate(fd, old_size);
  return st;
}

// Rewrites the open file's own inode from its start: room for the new text first, then the
// text, then the length cut to it.
Status rewrite_in_place(int fd, const std::string& content) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return last_os_error();
  if (auto reserved = reserve_in_place(fd, content, st.st_size); !reserved) return reserved;
  if (::lseek(fd, 0, SEEK_SET) < 0) return last_os_error();
  if (auto wrote = write_all(fd, content); !wrote) return wrote;
  if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0) return last_os_error();
  return {};
}

// Refusal of a checked write whose file changed; never reaches the page as a text.
constexpr const char* kChangedMeanwhile = "changed on disk";

// The check a checked write makes right before it replaces the text; none for a plain write.
using StillExpected = const std::string*;

// "{size}:{seconds}.{nanoseconds}" of the item (found with its last link followed), or ""
// when there is no such file.
std::string item_stamp(const SiteItem& item) {
  struct stat st;
  if (item.name.empty() || ::fstatat(item.dir.get(), item.name.c_str(), &st, 0) != 0) return "";
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

bool stamp_moved(StillExpected expected, const SiteItem& item) {
  return expected && item_stamp(item) != *expected;
}

// The file opened without cutting it (O_TRUNC would cut it before the room is known).
Status write_in_place(const SiteItem& item, const std::string& content, StillExpected expected) {
  if (stamp_moved(expected, item)) return fail(kChangedMeanwhile);
  auto fd = open_regular_at(item.dir.get(), item.name, O_WRONLY | O_CREAT);
  if (!fd) return std::move(fd).take_error();
  if (auto st = rewrite_in_place(fd->get(), content); !st) return st;
  if (::close(fd->release()) != 0) return last_os_error();
  return {};
}

// Writes a new hidden ".twpart" file of its own beside the item (with the mode of the `old`
// file, or the default for a new one) and renames it over the item. The temporary file never
// outlives a failure. Without the right to add a file in the folder it answers EACCES.
Status write_and_replace(const SiteItem& item, const struct stat* old, const std::string& content,
                         StillExpected expected) {
  const int dir = item.dir.get();
  auto temp = create_temp_at(dir, item.name, kPartialSuffix, 0666);
  if (!temp) return std::move(temp).take_error();
  const int fd = temp->fd.get();
  Status st;
  if (old && ::fchmod(fd, old->st_mode & 07777) != 0) st = last_os_error();
  if (st.ok()) st = write_all(fd, content);
  if (st.ok() && retry_eintr([&] { return ::fsync(fd); }) != 0) st = last_os_error();
  if (int err = temp->fd.close_now(); err != 0 && st.ok()) st = os_error(err);
  if (st.ok() && stamp_moved(expected, item)) st = fail(kChangedMeanwhile);
  if (st.ok() && ::renameat(dir, temp->name.c_str(), dir, item.name.c_str()) != 0)
    st = last_os_error();
  if (!st.ok()) remove_leftover_at(dir, temp->name);
  return st;
}

bool may_not_add(const Status& st) {
  return st.error() == os_error_text(EACCES) || st.error() == os_error_text(EPERM) ||
         st.error() == os_error_text(EROFS);
}

Status write_text(const std::string& base, const std::string& rel, const std::string& content,
                  StillExpected expected) {
  if (has_nul(rel)) return os_error(EINVAL);
  auto root = SiteRoot::open(base);
  if (!root) return std::move(root).take_error();
  if (auto st = make_dirs_beneath(*root, before_last_piece(trim_slashes(rel))); !st) return st;
  // A link at the name is written through to its target, which must lie inside too.
  auto item = find_site_item(*root, rel, LastLink::Follow);
  if (!item) return std::move(item).take_error();
  if (item->name.empty()) return os_error(EISDIR);
  struct stat old;
  const bool exists =
      ::fstatat(item->dir.get(), item->name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  // A folder fails in place with its own error, and a pipe, socket or device is refused there;
  // a file with further hard links must keep its inode so the other names see the new text.
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink > 1))
    return write_in_place(*item, content, expected);
  Status replaced = write_and_replace(*item, exists ? &old : nullptr, content, expected);
  // Without the right to add a file beside it, the file can only be rewritten in place.
  if (!replaced && may_not_add(replaced)) return write_in_place(*item, content, expected);
  return replaced;
}

}  // namespace

Result<std::string> read_text_file(const std::string& base, const std::string& rel) {
  if (has_nul(rel)) return os_error(EINVAL);
  auto root = SiteRoot::open(base);
  if (!root) return std::move(root).take_error();
  auto fd = open_site_file(*root, rel, O_RDONLY);
  if (!fd) return std::move(fd).take_error();
  auto text = read_to_end(fd->get());
  if (!text) return text;
  if (!is_valid_utf8(*text))
    return fail("Datei ist nicht UTF-8-kodiert und kann nicht bearbeitet werden");
  return text;
}

Status write_text_file(const std::string& base, const std::string& rel,
                       const std::string& content) {
  return write_text(base, rel, content, nullptr);
}

std::string editor_file_stamp(const std::string& base, const std::string& rel) {
  if (has_nul(rel)) return "";
  auto root = SiteRoot::open(base);
  if (!root) return "";
  auto item = find_site_item(*root, rel, LastLink::Follow);
  return item ? item_stamp(*item) : "";
}

Result<CheckedWrite> write_text_file_if(const std::string& base, const std::string& rel,
                                        const std::string& content, const std::string& expected) {
  Status st = write_text(base, rel, content, &expected);
  if (!st.ok() && st.error() == kChangedMeanwhile) return CheckedWrite{};
  if (!st.ok()) return std::move(st).take_error();
  return CheckedWrite{true, editor_file_stamp(base, rel)};
}

}  // namespace sk
