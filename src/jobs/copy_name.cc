/*
 * Builds the names and relative target paths of copies from text alone, asking no file system.
 */
#include "jobs/copy_name.h"

#include "core/slash_path.h"

namespace sk {

std::string copy_name(const std::string& name, bool is_dir, unsigned n) {
  const std::string suffix = n == 1 ? " - Kopie" : " - Kopie (" + std::to_string(n) + ")";
  const size_t dot = name.rfind('.');
  if (is_dir || dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

// Only dest is trimmed; name goes to child_path as given.
std::string join_dest_name(const std::string& dest, const std::string& name) {
  return child_path(trim_slashes(dest), name);
}

}  // namespace sk
