/*
 * Makes the scratch file of a copy: work_folder creates or checks the private folder, then a new
 * file is opened in it and handed, path and descriptor together, to a CopyWorkFile. That object
 * owns both, and its destructor removes the file by path.
 */
#include "jobs/copy_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/leftover_file.h"
#include "core/os_error.h"
#include "core/uuid.h"

namespace sk {
namespace {

Error path_error(const std::string& path, int code) {
  return fail(path + ": " + os_error_text(code));
}

// The work folder, made when missing; refused unless it is our own real folder.
Result<std::string> work_folder(const std::filesystem::path& temp_dir) {
  const std::string dir = (temp_dir / kCopyWorkFolder).string();
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return path_error(dir, errno);
  struct stat st;
  // lstat does not follow a link, so a link under this name fails the directory test below.
  if (::lstat(dir.c_str(), &st) != 0) return path_error(dir, errno);
  if (!S_ISDIR(st.st_mode)) return path_error(dir, ENOTDIR);
  if (st.st_uid != ::geteuid()) return path_error(dir, EACCES);
  // The umask can narrow mkdir's mode, and an existing folder may carry another one.
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    return path_error(dir, errno);
  }
  return dir;
}

}  // namespace

CopyWorkFile::~CopyWorkFile() {
  // A moved-from object has an empty path and removes nothing.
  if (!path_.empty()) remove_leftover_file(path_);
}

std::filesystem::path user_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp == '/') return tmp;
  return "/tmp";
}

Result<CopyWorkFile> create_copy_work_file(const std::filesystem::path& temp_dir) {
  auto dir = work_folder(temp_dir);
  if (!dir) return std::move(dir).take_error();
  const std::string path = *dir + "/" + new_uuid_v4();
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return path_error(path, errno);
  return CopyWorkFile(path, std::move(fd));
}

}  // namespace sk
