// Whole-file writes: the text goes to a temporary file beside the target, is flushed to disk,
// and then replaces the target in one rename, so a reader sees the old file or the new one,
// never a part. Safe from any thread for distinct targets.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace sk {

// The ending of a file still being written (a download or an editor save in progress).
// Scans and transfers skip such files.
inline constexpr const char* kPartialSuffix = ".twpart";

// Writes `content` to `tmp`, fsyncs it and renames it over `target`. The temporary file is
// created or emptied. Errors are the system's texts ("... (os error n)"); on failure
// `target` is untouched (a partly written `tmp` may remain and is reused next time).
Status write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& tmp,
                            std::string_view content);

// The same with the temporary name "<target>.tmp".
Status write_file_atomic(const std::filesystem::path& target, std::string_view content);

// Writes all of `bytes` to the descriptor, retrying short writes; the error is the system's.
Status write_all(int fd, std::string_view bytes);

// Creates `dir` and every missing parent; an existing folder is fine.
Status create_dir_all(const std::filesystem::path& dir);

// Reads a whole file; the error is the system's text.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace sk
