// Whole-file writes: the text goes to a temporary file of its own beside the target, is
// flushed to disk, and then replaces the target in one rename, so a reader sees the old file
// or the new one, never a part. The temporary file is always created new, never through a
// link, and carries a random name, so neither a planted link nor a second writer of the same
// target can reach it. Also the private folders of the program's own data. Safe from any
// thread.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "core/unique_fd.h"

namespace sk {

// The ending of a file still being written (a download or an editor save in progress).
// Scans and transfers skip such files.
inline constexpr const char* kPartialSuffix = ".twpart";

// The ending of the temporary files of write_file_atomic.
inline constexpr const char* kTempSuffix = ".tmp";

// The modes of the program's own data: the folder and everything in it is its user's alone.
inline constexpr mode_t kPrivateDirMode = 0700;
inline constexpr mode_t kPrivateFileMode = 0600;

// Opens `path` for writing as a new file with `mode` less the umask (O_CREAT|O_EXCL|
// O_NOFOLLOW): any existing name, a link (a dangling one too) included, fails with EEXIST, so
// the write never lands anywhere else. The error is the system's text.
Result<UniqueFd> create_new_file(const std::filesystem::path& path, mode_t mode);

// A temporary file being written, and where it lies.
struct TempFile {
  std::filesystem::path path;
  UniqueFd fd;
};

// Creates a new hidden file beside `target`, named ".<name>.<16 hex digits><suffix>" (a very
// long name is shortened), by create_new_file: an existing file or a link at that name is
// never opened. The error is the system's text.
Result<TempFile> create_temp_beside(const std::filesystem::path& target, std::string_view suffix,
                                    mode_t mode);

// create_new_file for the entry `name` of the folder `dir`.
Result<UniqueFd> create_new_file_at(int dir, const std::string& name, mode_t mode);

// A temporary file being written in a folder held open, and its name there.
struct TempFileAt {
  std::string name;
  UniqueFd fd;
};

// create_temp_beside for `target_name` in the folder `dir`.
Result<TempFileAt> create_temp_at(int dir, const std::string& target_name, std::string_view suffix,
                                  mode_t mode);

// True when `name` is one that create_temp_beside gives with `suffix`.
bool is_temp_name(std::string_view name, std::string_view suffix);

// Writes `content` as the whole file `target` with mode 0600 (an earlier, wider mode is not
// kept): into a temporary file from create_temp_beside with ".tmp", fsynced and renamed over
// `target`. Errors are the system's texts ("... (os error n)"); on failure `target` is
// untouched and the temporary file is removed again.
Status write_file_atomic(const std::filesystem::path& target, std::string_view content);

// Writes all of `bytes` to the descriptor, retrying short writes; the error is the system's.
Status write_all(int fd, std::string_view bytes);

// Creates `dir` and every missing parent; an existing folder is fine.
Status create_dir_all(const std::filesystem::path& dir);

// Creates `dir` (and missing parents, those with the usual mode) as a folder of mode 0700;
// an existing one loses every permission of group and others.
Status create_private_dir(const std::filesystem::path& dir);

// Removes the temporary files that write_file_atomic left in `dir` when the process was
// killed inside a write. Only for a folder that no other writer uses at the time.
void remove_stale_temp_files(const std::filesystem::path& dir);

// Reads a whole file; the error is the system's text.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace sk
