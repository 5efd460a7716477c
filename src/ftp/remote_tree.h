// Tree operations on the remote side of a site: the depth-first walk on one connection,
// creating folders (one, or the missing parents of a file), renaming, and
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
#include "ftp/remote_walk.h"
#include "sites/site.h"

namespace sk {

// The walk of walk_folders (ftp/remote_walk.h) on the one connection `conn`, below the site's
// remote root: folders one after the other. A failure that breaks the connection ends the
// walk with its text, as does the start folder's failure; other folders that cannot be
// listed are gaps of the report.
Result<WalkReport> walk_remote_tree(PooledConn& conn, const Site& site,
                                    const std::string& start_rel,
                                    const RemoteFolderCallback& on_folder,
                                    const ListedFileCallback& on_file);

// The same walk, without each file's time precision.
Result<WalkReport> scan_remote_tree(PooledConn& conn, const Site& site,
                                    const std::string& start_rel,
                                    const RemoteFolderCallback& on_folder,
                                    const RemoteFileCallback& on_file);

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
