// ListingWay: what one session has found out about how its server lists a folder, so that the
// finding is made once per session. A plain value owned by the session; only the session's
// holder reads or changes it (no lock of its own).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sk {

struct ListingWay {
  // Whether "LIST -a <path>" lists the folder <path> (so no CWD is needed before it).
  enum class ByPath { Unknown, Works, Fails };
  ByPath by_path = ByPath::Unknown;
  // The server took the "-a" of a bare "LIST -a" for a file's name (as ProFTPD does when the
  // folder holds a file "-a"); the folder is then asked for as "LIST -a .".
  bool dash_a_is_a_name = false;
  // The folder that the session's last successful CWD entered; empty: none since the login.
  std::string cwd;
  // The sorted names that folder listed after that CWD; none when not known.
  std::optional<std::vector<std::string>> cwd_names;
};

}  // namespace sk
