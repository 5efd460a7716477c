// Remote paths: the remote root of a site on one connection, the remote path of a `rel`
// inside it, and the path of a listed item inside a folder. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sk {

struct PooledConn;
struct Site;

// The absolute remote root from the connection's login directory and the site's remotePath:
// white space around it removed and "\" made "/"; an absolute one without its trailing "/"
// (or "/" when nothing is left), a relative one appended to `login_dir` as it is written
// (".." included: the setting is the user's own), an empty one `login_dir` itself.
std::string normalize_remote_dir(std::string_view login_dir, std::string_view remote_path);

// The pieces of a `rel` that name an item: split at "/" (a "\" is part of a name, as in a
// listed one), with empty, "." and ".." pieces dropped, exactly as the local join drops them,
// so one `rel` names the same item on both sides and never leaves the site.
std::vector<std::string> rel_components(std::string_view rel);

// True when `rel` may name the remote root itself, read as cautiously as a delete must: "\"
// taken as a separator too (as some servers take it), and each ".." taking back the piece
// before it, nothing is left once empty and "." pieces are dropped.
bool names_remote_root(std::string_view rel);

// `base` followed by the kept pieces of `rel`, joined with "/"; `base` itself when no piece
// is kept.
std::string join_remote(std::string_view base, std::string_view rel);

// The remote path of `rel` in `site` on `conn`: join_remote below the remote root that
// normalize_remote_dir gives for the connection's login directory.
std::string remote_path_of(const PooledConn& conn, const Site& site, std::string_view rel);

// The path of the listed item `name` (a plain name, taken as it is) inside the folder `dir`.
std::string remote_child(std::string_view dir, std::string_view name);

}  // namespace sk
