// WalkPaths: what one remote walk knows about where its folders really are, so that no folder
// is entered twice through links: the resolved path of every folder it has entered or queued,
// and the resolved target of every folder link it has listed. Paths are resolved by name
// alone ("." and ".." taken apart, known links replaced by their targets); the server is not
// asked. One per walk, used by the walking thread. Copy and move as the members allow.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace sk {

class WalkPaths {
 public:
  // The absolute `target` of a link, or a relative one taken from the resolved folder
  // `dir`, resolved; none when resolving it goes through more than 40 links.
  std::optional<std::string> resolve(const std::string& dir, const std::string& target) const;

  // Notes that the folder at the resolved path `path` is entered by this walk; false when it
  // was noted before.
  bool visit(const std::string& path) { return visited_.insert(path).second; }

  // Notes the folder link `name` in the resolved folder `dir` with its listed `target`, so
  // paths through it resolve to where it points.
  void add_link(const std::string& dir, const std::string& name, const std::string& target);

 private:
  std::unordered_set<std::string> visited_;
  std::unordered_map<std::string, std::string> links_;  // resolved link path -> resolved target
};

}  // namespace sk
