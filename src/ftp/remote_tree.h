// Tree operations on the remote side of a site: the depth-first walk that jobs and the
// comparison use, creating folders (one, or the missing parents of a file), renaming, and
// deleting a file or a whole folder. All run on a connection the caller holds and block on the
// network; walks keep their own stack, so deep trees cannot exhaust the thread's stack.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "core/file_entry.h"
#include "ftp/connect.h"
#include "ftp/error.h"
#include "ftp/list_entry.h"
#include "sites/site.h"

namespace sk {

inline constexpr int kRemoteScanDepth = 40;  // folders deeper below the start are not listed

// Answers whether the walk goes on; called with each folder's `rel` before it is listed.
using RemoteFolderCallback = std::function<bool(const std::string& rel)>;
// Called with each file's `rel` and entry as soon as its folder is listed.
using RemoteFileCallback = std::function<void(const std::string& rel, const FileEntry& entry)>;

// Called with each file's `rel` and its entry with the listing's time precision.
using ListedFileCallback = std::function<void(const std::string& rel, const ListedEntry& entry)>;

// Walks the tree below `start_rel` (slashes at both ends ignored) under the site's remote
// root, depth first, sibling folders in the reverse of their listing order. Items whose
// names the site's exclusion rules match are skipped, folders with all below them; folders
// more than 40 levels below the start are skipped silently. A listing failure ends the walk
// with that error; a folder callback answering false ends it without one.
// The walk never loops: a link to a folder is entered only when the listing names its target
// and that target, resolved by name through the links listed so far, is no folder the walk
// has already entered or queued; links listed without a target are not entered. Below a
// link, plain folders obey the same rule; elsewhere they are always entered.
FtpStatus scan_remote_tree(PooledConn& conn, const Site& site, const std::string& start_rel,
                           const RemoteFolderCallback& on_folder,
                           const RemoteFileCallback& on_file);

// The same walk, telling each file's time precision.
FtpStatus walk_remote_tree(PooledConn& conn, const Site& site, const std::string& start_rel,
                           const RemoteFolderCallback& on_folder,
                           const ListedFileCallback& on_file);

// "MKD {path}" (257 or 200).
FtpStatus make_remote_dir(PooledConn& conn, const std::string& path);

// Creates the missing parent folders of the file `rel` below the remote root, sending MKD for
// each parent path not yet in `created` and adding it there, whatever the answer; failures
// are ignored. `created` belongs to the calling job, which guards it with its own lock.
// `may_send`, when given, is asked right before each MKD; once it answers false no more are
// sent.
void make_remote_dirs(PooledConn& conn, const std::string& remote_path, const std::string& rel,
                      std::set<std::string>& created, const std::function<bool()>& may_send = {});

// "RNFR {from}" (350), then "RNTO {to}" (250 or 200); a refused RNFR sends no RNTO.
FtpStatus rename_remote(PooledConn& conn, const std::string& from, const std::string& to);

// Without `is_dir`: "DELE {path}" (250 or 200). With it: the folder's entries are deleted in
// listing order, folders (not links) with all they hold, then "RMD {path}" (250 or 200); the
// first failure ends the deletion. A link is removed with DELE and never entered. No depth
// limit and no exclusion rule apply.
FtpStatus delete_remote_tree(PooledConn& conn, const std::string& path, bool is_dir);

}  // namespace sk
