#include "local/site_root.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "core/file_write.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/slash_path.h"
#include "local/local_path.h"

namespace sk {
namespace {

// The error code of a path that leaves the site folder; no errno has this value.
constexpr int kLeaves = -1;
// As many links as the kernel follows on one path.
constexpr int kMaxLinks = 40;

// A descriptor or the reason there is none (an errno value or kLeaves).
struct Opened {
  UniqueFd fd;
  int error = 0;
};

// A holding folder and a name there, or the reason there is none.
struct Found {
  UniqueFd dir;
  std::string name;
  int error = 0;
};

std::vector<std::string> kept_pieces(std::string_view rel) {
  std::vector<std::string> pieces;
  for (std::string_view piece : slash_pieces(rel)) {
    if (is_local_name(piece)) pieces.emplace_back(piece);
  }
  return pieces;
}

std::string join_pieces(const std::vector<std::string>& pieces, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += '/';
    out += pieces[i];
  }
  return out.empty() ? "." : out;
}

Opened dup_fd(int fd) {
  UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return {UniqueFd(), errno};
  return {std::move(copy), 0};
}

// openat2 beneath `root`; ENOSYS where the kernel lacks it.
Opened open_by_kernel(int root, const std::string& rel, int flags) {
  struct open_how how = {};
  // With O_PATH openat2 takes no other flags than these.
  const int extra = (flags & O_PATH) ? O_CLOEXEC : O_CLOEXEC | O_NOCTTY;
  how.flags = static_cast<uint64_t>(flags | extra);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd =
      retry_eintr([&] { return ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how); });
  if (fd < 0) return {UniqueFd(), errno};
  return {UniqueFd(static_cast<int>(fd)), 0};
}

// The kernel could not decide: a link it will not follow beneath a root (an absolute one),
// a rename that raced the look-up, or no openat2 at all. The walk decides then.
bool walk_decides(int error) {
  return error == EXDEV || error == ENOSYS || error == EAGAIN;
}

// The pieces of an absolute link target below the site folder's real path `real`, or
// kLeaves when the target does not start there.
int pieces_below(const std::string& real, const std::string& target,
                 std::vector<std::string>& out) {
  std::string_view rest(target);
  if (real != "/") {
    if (!rest.starts_with(real)) return kLeaves;
    rest.remove_prefix(real.size());
    if (!rest.empty() && rest.front() != '/') return kLeaves;
  }
  for (std::string_view piece : slash_pieces(rest)) out.emplace_back(piece);
  return 0;
}

Result<std::string> read_link_at(int dir, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
  if (n < 0) return last_os_error();
  target.resize(static_cast<size_t>(n));
  return target;
}

// Puts the target of the link `name` in `dir` in front of `todo`; an absolute one restarts
// at the site folder. Answers 0, an errno value or kLeaves.
int follow_link(const SiteRoot& root, int dir, const std::string& name,
                std::deque<std::string>& todo, UniqueFd& cur, int& depth) {
  auto target = read_link_at(dir, name);
  if (!target) return errno ? errno : EIO;
  std::vector<std::string> pieces;
  if (!target->empty() && target->front() == '/') {
    if (pieces_below(root.real(), *target, pieces) != 0) return kLeaves;
    Opened top = dup_fd(root.fd());
    if (top.error) return top.error;
    cur = std::move(top.fd);
    depth = 0;
  } else {
    for (std::string_view piece : slash_pieces(*target)) pieces.emplace_back(piece);
  }
  todo.insert(todo.begin(), pieces.begin(), pieces.end());
  return 0;
}

// The walk by hand: each piece opened with O_NOFOLLOW from the folder before it, each link
// read and its target walked in its place, ".." never above the site folder. A concurrent
// rename that moves a folder of the walk out of the site between two steps could still lead
// a ".." out; the kernel's path above has no such gap, this one is for where it cannot help.
Found walk(const SiteRoot& root, const std::vector<std::string>& pieces, LastLink last) {
  std::deque<std::string> todo(pieces.begin(), pieces.end());
  Opened start = dup_fd(root.fd());
  if (start.error) return {UniqueFd(), "", start.error};
  UniqueFd cur = std::move(start.fd);
  int depth = 0;
  int links = 0;
  while (!todo.empty()) {
    std::string piece = std::move(todo.front());
    todo.pop_front();
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (depth == 0) return {UniqueFd(), "", kLeaves};
      UniqueFd up(::openat(cur.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up.valid()) return {UniqueFd(), "", errno};
      cur = std::move(up);
      --depth;
      continue;
    }
    const bool is_last = todo.empty();
    if (is_last && last == LastLink::Keep) return {std::move(cur), std::move(piece), 0};
    struct stat st;
    if (::fstatat(cur.get(), piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT && is_last) return {std::move(cur), std::move(piece), 0};
      return {UniqueFd(), "", errno};
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return {UniqueFd(), "", ELOOP};
      if (int e = follow_link(root, cur.get(), piece, todo, cur, depth)) return {UniqueFd(), "", e};
      continue;
    }
    if (is_last) return {std::move(cur), std::move(piece), 0};
    UniqueFd next(
        ::openat(cur.get(), piece.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return {UniqueFd(), "", errno};
    cur = std::move(next);
    ++depth;
  }
  return {std::move(cur), "", 0};  // the way ended at a folder: the item is that folder
}

// The path the file system gives the open folder `fd` now.
Result<std::string> fd_path(int fd) {
  const std::string fd_link = "/proc/self/fd/" + std::to_string(fd);
  char real[PATH_MAX];
  const ssize_t n = ::readlink(fd_link.c_str(), real, sizeof real - 1);
  if (n < 0) return last_os_error();
  return std::string(real, static_cast<size_t>(n));
}

Found find(const SiteRoot& root, const std::vector<std::string>& pieces, LastLink last) {
  if (pieces.empty()) return walk(root, pieces, last);
  Opened parent =
      open_by_kernel(root.fd(), join_pieces(pieces, pieces.size() - 1), O_PATH | O_DIRECTORY);
  if (parent.error) {
    if (walk_decides(parent.error)) return walk(root, pieces, last);
    return {UniqueFd(), "", parent.error};
  }
  Found found{std::move(parent.fd), pieces.back(), 0};
  if (last == LastLink::Keep) return found;
  struct stat st;
  if (::fstatat(found.dir.get(), found.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode))
    return walk(root, pieces, last);
  return found;
}

Error error_for(const SiteRoot& root, const std::string& rel, int error) {
  if (error == kLeaves) return outside_site_error(root.joined(rel));
  return os_error(error);
}

}  // namespace

Error outside_site_error(const std::string& path) {
  return fail(kOutsideSiteText + path);
}

bool is_outside_site_error(const std::string& text) {
  return text.starts_with(kOutsideSiteText);
}

Result<SiteRoot> SiteRoot::open(const std::string& base) {
  if (auto usable = check_site_folder(base); !usable) return std::move(usable).take_error();
  SiteRoot root;
  root.fd_ = UniqueFd(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.fd_.valid()) return folder_not_found(base);
  // The real path of what was opened, so a change of `base` after the open cannot move it.
  auto real = fd_path(root.fd_.get());
  if (!real) return folder_not_found(base);
  root.base_ = base;
  root.real_ = std::move(*real);
  return root;
}

Result<SiteRoot> SiteRoot::open_or_create(const std::string& base) {
  if (auto usable = check_site_folder(base); !usable) return std::move(usable).take_error();
  if (auto made = create_dir_all(base); !made) return std::move(made).take_error();
  return open(base);
}

std::string SiteRoot::joined(const std::string& rel) const {
  return safe_local_join(base_, rel);
}

Result<SiteItem> find_site_item(const SiteRoot& root, const std::string& rel, LastLink last) {
  if (has_nul(rel)) return os_error(EINVAL);
  Found found = find(root, kept_pieces(rel), last);
  if (found.error) return error_for(root, rel, found.error);
  return SiteItem{std::move(found.dir), std::move(found.name), root.joined(rel)};
}

Result<UniqueFd> open_beneath(const SiteRoot& root, const std::string& rel, int flags) {
  if (has_nul(rel)) return os_error(EINVAL);
  const std::vector<std::string> pieces = kept_pieces(rel);
  Opened opened = open_by_kernel(root.fd(), join_pieces(pieces, pieces.size()), flags);
  if (!opened.error) return std::move(opened.fd);
  if (!walk_decides(opened.error)) return error_for(root, rel, opened.error);
  Found found = walk(root, pieces, LastLink::Follow);
  if (found.error) return error_for(root, rel, found.error);
  const char* name = found.name.empty() ? "." : found.name.c_str();
  UniqueFd fd(retry_eintr(
      [&] { return ::openat(found.dir.get(), name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY); }));
  if (!fd.valid()) return error_for(root, rel, errno);
  return fd;
}

Status make_dirs_beneath(const SiteRoot& root, const std::string& rel) {
  if (has_nul(rel)) return os_error(EINVAL);
  const std::vector<std::string> pieces = kept_pieces(rel);
  // A refusal names the whole path asked for, not the step that found the link.
  auto failed = [&](Error error) {
    return is_outside_site_error(error.text) ? outside_site_error(root.joined(rel)) : error;
  };
  for (size_t count = 1; count <= pieces.size(); ++count) {
    const std::string sub = join_pieces(pieces, count);
    auto there = open_beneath(root, sub, O_PATH | O_DIRECTORY);
    if (there) continue;
    if (there.error() != os_error_text(ENOENT)) return failed(std::move(there).take_error());
    auto item = find_site_item(root, sub, LastLink::Keep);
    if (!item) return failed(std::move(item).take_error());
    if (::mkdirat(item->dir.get(), item->name.c_str(), 0777) != 0 && errno != EEXIST)
      return last_os_error();
    // A name that already existed may be a link: the next look-up checks where it leads.
    if (auto made = open_beneath(root, sub, O_PATH | O_DIRECTORY); !made)
      return failed(std::move(made).take_error());
  }
  return {};
}

Result<std::string> site_item_path(const SiteRoot& root, const SiteItem& item) {
  auto real = fd_path(item.dir.get());
  if (!real) return std::move(real).take_error();
  const std::string& dir = *real;
  std::vector<std::string> unused;
  if (pieces_below(root.real(), dir, unused) != 0) return outside_site_error(item.path);
  if (item.name.empty()) return dir;
  return dir == "/" ? "/" + item.name : dir + "/" + item.name;
}

Result<UniqueFd> open_site_file(const SiteRoot& root, const std::string& rel, int flags) {
  auto item = find_site_item(root, rel, LastLink::Follow);
  if (!item) return std::move(item).take_error();
  return open_regular_at(item->dir.get(), item->name, flags);
}

}  // namespace sk
