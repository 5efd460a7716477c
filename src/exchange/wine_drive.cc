// wine_drive_to_linux: drive letters through the Wine prefix's "dosdevices" links.
#include <unistd.h>

#include <cctype>

#include "exchange/dreamweaver_import.h"

namespace sk {

std::string wine_drive_to_linux(const std::filesystem::path& prefix, const std::string& path) {
  // A path like "c:web", with no separator after the colon, does not count as a drive path and
  // comes back unchanged.
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && (path.size() == 2 || path[2] == '\\' || path[2] == '/');
  if (!drive) return path;
  const std::filesystem::path devices = prefix / "dosdevices";
  const std::string link_name = {static_cast<char>(std::tolower(path[0])), ':'};
  std::error_code ec;
  std::filesystem::path target = std::filesystem::read_symlink(devices / link_name, ec);
  if (ec) return path;
  // A relative link counts from the folder that holds it: "../drive_c" becomes
  // "dosdevices/../drive_c" under the prefix, which normalises to "drive_c" there.
  if (target.is_relative()) target = devices / target;
  target = target.lexically_normal();
  size_t start = 2;
  while (start < path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    // A part never contains a slash, so it cannot be absolute and replace the target. Skipping
    // empty parts makes "c:\\web" equal to "c:\web".
    if (end > start) target /= path.substr(start, end - start);
    start = end + 1;
  }
  std::string out = target.string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();  // "drive_c/" of a normalised link
  return out;
}

}  // namespace sk
