// The trash over GIO.
#include "local/trash.h"

#include <gio/gio.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/glib_ptr.h"
#include "core/os_error.h"

namespace sk {
namespace {

Error trash_error(const std::string& path, const std::string& detail) {
  return fail("Failed to move \"" + path + "\" to the trash: " + detail);
}

// The item exists (a link counts as itself) and its parent folder resolves.
Status check_item(const std::string& path) {
  // c_str() ends at the first NUL, so without this test the calls below would check a shorter path
  // than the one reported.
  if (has_nul(path)) return trash_error(path, os_error_text(EINVAL));
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return trash_error(path, os_error_text(errno));
  const std::string parent = std::filesystem::path(path).parent_path().string();
  char resolved[PATH_MAX];
  // A bare name such as "a.txt" has an empty parent, which realpath would refuse, so "." stands
  // for it.
  if (!::realpath(parent.empty() ? "." : parent.c_str(), resolved))
    return trash_error(path, os_error_text(errno));
  return {};
}

Status trash_one(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GError* raw = nullptr;
  if (g_file_trash(file.get(), nullptr, &raw)) return {};
  // Takes ownership of the GError so that it is freed on return, after its message has gone into
  // the result.
  GErrorPtr error(raw);
  return trash_error(path, gerror_message(error.get()));
}

}  // namespace

Status move_to_trash(const std::vector<std::string>& paths) {
  // Keep the two loops apart: merged, they would move the first items before a missing later one
  // is noticed.
  for (const std::string& path : paths) {
    if (auto st = check_item(path); !st) return st;
  }
  for (const std::string& path : paths) {
    if (auto st = trash_one(path); !st) return st;
  }
  return {};
}

}  // namespace sk
