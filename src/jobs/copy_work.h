// The work file of a remote-to-remote copy: a fresh file named by a random UUID in the folder
// "tw-stagekeeper-copy" of the user's temporary folder. The folder is made with mode 0700 and
// used only while it is a real folder owned by the user; the file is created exclusively
// (never through a link) with mode 0600 and removed when the CopyWorkFile goes. The folder
// stays. Job worker threads.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "core/result.h"
#include "core/unique_fd.h"

namespace sk {

inline constexpr const char* kCopyWorkFolder = "tw-stagekeeper-copy";

class CopyWorkFile {
 public:
  CopyWorkFile(std::string path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  ~CopyWorkFile();
  CopyWorkFile(CopyWorkFile&& other) noexcept
      : path_(std::exchange(other.path_, std::string())), fd_(std::move(other.fd_)) {}
  CopyWorkFile& operator=(CopyWorkFile&&) = delete;
  CopyWorkFile(const CopyWorkFile&) = delete;
  CopyWorkFile& operator=(const CopyWorkFile&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_.get(); }

 private:
  std::string path_;
  UniqueFd fd_;
};

// A new work file in `temp_dir`/tw-stagekeeper-copy. Errors read "{path}: {system's text}".
Result<CopyWorkFile> create_copy_work_file(const std::filesystem::path& temp_dir);

// The user's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path user_temp_dir();

}  // namespace sk
