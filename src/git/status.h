// GitStatus: what git_status answers about a site folder, its reading from git's porcelain
// status text (format v1 with the branch header) and its JSON form. Pure functions, safe from
// any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sk {

// One status record: the two state letters (index, work tree) and the path as git gives it.
struct GitFile {
  std::string code;
  std::string path;

  bool operator==(const GitFile&) const = default;
};

struct GitStatus {
  bool isRepo = false;
  std::string root;
  std::string branch;
  std::string upstream;
  uint32_t ahead = 0;
  uint32_t behind = 0;
  std::string remoteUrl;
  std::vector<GitFile> files;

  bool operator==(const GitStatus&) const = default;
};

// Reads the output of "git status --porcelain=v1 -b": the "## " header fills branch,
// upstream, ahead and behind; every other line of 4 bytes or more is a record. isRepo is
// true; root and remoteUrl stay empty. `text` must be valid UTF-8; the parts taken from it
// stay valid.
GitStatus parse_git_status(std::string_view text);

// A count from the header: an optional "+" and decimal digits up to 4294967295, else 0.
uint32_t parse_git_count(std::string_view text);

// The compact JSON object with the keys in the order of the struct.
std::string git_status_json(const GitStatus& status);

}  // namespace sk
