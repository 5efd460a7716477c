// Paths with "/" between their pieces, as the page, the jobs and the server name items: the
// path without "/" at its ends, its pieces, a name added to a folder, and the parts before and
// after its last "/". "\" is an ordinary character here. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sk {

// `text` without "/" at either end.
std::string trim_slashes(std::string_view text);

// The pieces of `path` between its "/" separators, empty ones included: "a//b/" gives "a", "",
// "b", "" and "" gives one empty piece. The views point into `path`.
std::vector<std::string_view> slash_pieces(std::string_view path);

// `name` inside `folder`: "{folder}/{name}", or `name` alone when `folder` is empty.
std::string child_path(std::string_view folder, std::string_view name);

// What follows the last "/" of `path`; all of `path` when it has none.
std::string last_piece(std::string_view path);

// What precedes the last "/" of `path`; empty when it has none.
std::string before_last_piece(std::string_view path);

}  // namespace sk
