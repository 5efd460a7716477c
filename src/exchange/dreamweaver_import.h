// The Dreamweaver import: site definitions read from the registry of the current user (here a
// Wine prefix's registry) become candidate sites; a candidate whose local folder no site has
// is added, one whose folder a site has only fills in what that site lacks. No passwords are
// taken over. Works on a site list the caller holds locked; any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/import_result.h"
#include "exchange/wine_registry.h"
#include "sites/site.h"

namespace sk {

// At most this many numbered "Cloaked Dir" values are read from one definition.
inline constexpr uint64_t kMaxCloakedDirs = 4096;

struct HostPort {
  std::string host;
  uint16_t port = 21;
};

// "host:2121" gives host and port; without a valid port after the last ":" the whole text is
// the host and the port is 21.
HostPort split_host_port(std::string_view text);

// A Windows path with a drive letter ("C:\Sites\Shop") as the Linux path that the prefix's
// "dosdevices" link of that drive points to; any other path, or a drive without a link, as it
// stands.
std::string wine_drive_to_linux(const std::filesystem::path& prefix, const std::string& path);

// The candidates of all definitions below "Software\Adobe\Common\<version>\Sites", in
// enumeration order; the first definition of a folder wins. A definition whose host, user or
// a path holds a control character is passed over and counted in `refused`. Each folder is
// looked up once, so the time grows with the number of definitions alone.
std::vector<Site> dreamweaver_candidates(const Registry& registry,
                                         const std::filesystem::path& prefix,
                                         uint64_t* refused = nullptr);

// Merges the candidates in order (each folder looked up once) and sorts the list.
ImportResult merge_dreamweaver_candidates(std::vector<Site>& sites,
                                          const std::vector<Site>& candidates);

}  // namespace sk
