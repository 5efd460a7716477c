#include "git/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace sk {
namespace {

bool is_executable_file(const std::filesystem::path& candidate) {
  struct stat st {};
  if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

Result<std::filesystem::path> find_program(std::string_view name,
                                           const std::filesystem::path& own_dir,
                                           std::string_view path_list) {
  if (!own_dir.empty() && is_executable_file(own_dir / name)) return own_dir / name;
  size_t start = 0;
  while (start <= path_list.size()) {
    size_t end = path_list.find(':', start);
    if (end == std::string_view::npos) end = path_list.size();
    const std::filesystem::path dir(path_list.substr(start, end - start));
    // An empty or relative entry would name the working folder; it is not searched.
    if (dir.is_absolute() && is_executable_file(dir / name)) return dir / name;
    start = end + 1;
  }
  return fail(kProgramNotFound);
}

std::filesystem::path own_executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

Result<std::filesystem::path> find_git() {
  const char* path = std::getenv("PATH");
  return find_program("git", own_executable_dir(), path ? path : "");
}

}  // namespace sk
