// Naming the targets of a copy: the " - Kopie" names that a copy into its own folder gets, and
// the relative path of a named item inside a destination folder. Pure functions, any thread.
#pragma once

#include <string>

namespace sk {

// The name of the n-th copy (n >= 1) of `name`: the suffix " - Kopie" (n == 1) or
// " - Kopie ({n})" goes before the last "." of a file name when that "." is not its first
// character ("report - Kopie.pdf", "archive.tar - Kopie.gz"); otherwise (a folder, a name
// without ".", a name whose only "." leads) it is appended (".htaccess - Kopie").
std::string copy_name(const std::string& name, bool is_dir, unsigned n);

// `name` inside `dest` (with "/" removed from both ends of `dest`): "dest/name", or `name`
// alone when nothing is left of `dest`.
std::string join_dest_name(const std::string& dest, const std::string& name);

}  // namespace sk
