// Finding a site's relative paths inside its folder without ever leaving it. Every look-up
// starts at a descriptor of the site folder; a link on the way (and at the last piece, where
// the caller reads or writes through it) whose target lies outside the folder's real path
// fails that one path with kOutsideSiteText. The kernel does the work with openat2 and
// RESOLVE_BENEATH; where it cannot decide (an absolute link, which RESOLVE_BENEATH refuses
// even when it points inside, or a kernel without openat2) a walk piece by piece opens each
// piece with O_NOFOLLOW, reads each link and checks its target. The site folder's own path
// is the user's choice and is followed as it stands. Any thread; blocks on the file system.
#pragma once

#include <string>

#include "core/result.h"
#include "core/unique_fd.h"

namespace sk {

// The start of the error of a path that a link leads out of the site folder; the joined
// path follows it.
inline constexpr const char* kOutsideSiteText = "Verknüpfung führt aus dem Site-Ordner hinaus: ";

// "Verknüpfung führt aus dem Site-Ordner hinaus: {path}".
Error outside_site_error(const std::string& path);

// True for a text made by outside_site_error.
bool is_outside_site_error(const std::string& text);

// An open site folder: an O_PATH descriptor, the path as the site gives it (for texts) and
// its real path (what an absolute link must stay under). Move-only.
class SiteRoot {
 public:
  // Opens the folder `base` (absolute, as check_site_folder requires); a missing one fails
  // with "Ordner nicht gefunden: {base}".
  static Result<SiteRoot> open(const std::string& base);
  // The same, creating a missing site folder first (what a download or copy into it does).
  static Result<SiteRoot> open_or_create(const std::string& base);

  int fd() const { return fd_.get(); }
  const std::string& base() const { return base_; }
  const std::string& real() const { return real_; }
  // The text of `rel` in this folder, as errors name it (safe_local_join).
  std::string joined(const std::string& rel) const;

 private:
  UniqueFd fd_;
  std::string base_;
  std::string real_;
};

// Whether a link at the last piece is the item itself (deleted, renamed, replaced by a
// download) or the way to its target (a file read or written through it, a folder listed).
enum class LastLink { Keep, Follow };

// An item found beneath the site folder: the folder that holds it, checked to be inside, and
// its name there (which may not exist yet). An empty name is that folder itself (a last link
// that led to a folder with Follow, or the site folder). `path` is the joined text for errors.
struct SiteItem {
  UniqueFd dir;  // O_PATH descriptor of the holding folder
  std::string name;
  std::string path;
};

// The item `rel` (pieces as safe_local_join keeps them) beneath `root`. Every folder on the
// way must exist. Errors: outside_site_error, else the system's text.
Result<SiteItem> find_site_item(const SiteRoot& root, const std::string& rel, LastLink last);

// Opens `rel` beneath `root` with `flags` (close on exec and O_NOCTTY added), a link at the
// last piece followed. Errors as find_site_item.
Result<UniqueFd> open_beneath(const SiteRoot& root, const std::string& rel, int flags);

// Creates the folder `rel` and its missing parents beneath `root`; existing ones are fine.
// A folder is never created outside, also not through a link. Errors as find_site_item.
Status make_dirs_beneath(const SiteRoot& root, const std::string& rel);

// The absolute path of `item` as the file system names it now, for interfaces that take only
// a path (the trash): the real path of its holding folder, checked to lie under the site
// folder's real path, and its name.
Result<std::string> site_item_path(const SiteRoot& root, const SiteItem& item);

// The regular file `rel` beneath `root` (links followed while they stay inside), opened
// with `flags` as open_regular_file does: named pipes, sockets and devices are refused with
// "Keine reguläre Datei", a folder with the system's text.
Result<UniqueFd> open_site_file(const SiteRoot& root, const std::string& rel, int flags);

}  // namespace sk
