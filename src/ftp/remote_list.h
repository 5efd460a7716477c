// Listing one remote folder and finding one remote item. Both run on a connection the caller
// holds (normally inside with_pooled_conn) and block on the network; they take no lock of
// their own besides the session's.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_entry.h"
#include "ftp/connect.h"
#include "ftp/error.h"
#include "ftp/list_entry.h"

namespace sk {

// One folder's listing as the walks and the comparison read it: its entries, sorted with
// sort_entries, each with its time precision and link target, and how many lines of it no
// reader could read (ListingReader). A listing with unread lines is not whole: a name missing
// from it may still exist on the server.
struct RemoteFolderListing {
  std::vector<ListedEntry> entries;
  std::size_t unread_lines = 0;
};

// The folder at the absolute `path`, listed in the fewest commands the session's server allows
// (see list_folder_lines in remote_list.cc): "LIST -a <path>" once the session found that it
// lists the folder, else "CWD", then "LIST -a" (and, when the server refuses it or it gives no
// lines, "LIST"; where the server takes "-a" for a name, "LIST -a ."). Errors of the folder are
// the server's replies as before: a folder that does not exist fails with the reply to its
// CWD. A link is a folder when CWD into it succeeds (the server's working directory is not
// changed back). The data of one LIST is capped at kMaxListingBytes: a server that sends more
// fails the listing with the Connection error "the server sent a listing larger than 67108864
// bytes", read no further ("... of more than 2097152 items" past kMaxListingItems entries).
// `next`, when given, is asked once a listing by path has ended well, before its closing
// reply is read: the absolute path of the folder this connection lists next (empty for none),
// whose listing then goes out ahead (finish_transfer's `next_command`) where it can be listed by
// its path.
FtpResult<RemoteFolderListing> list_remote_folder(PooledConn& conn, const std::string& path,
                                                  const std::function<std::string()>& next = {});

// The command that lists the folder at `path` by its path ("LIST -a <path>"), as a listing sent
// ahead carries it.
std::string list_by_path_command(const std::string& path);

// The same folder's entries alone.
FtpResult<std::vector<FileEntry>> list_remote_dir(PooledConn& conn, const std::string& path);

// The entry of the absolute `path` as its parent folder lists it (by exact name), or none.
// A path without "/" is looked up in the empty path.
FtpResult<std::optional<FileEntry>> find_remote_entry(PooledConn& conn, const std::string& path);

// The lines of a LIST transfer's data: split at LF, decoded as UTF-8 with invalid bytes
// replaced, without their CR LF (or lone final CR); empty lines dropped.
std::vector<std::string> listing_lines(const std::string& data);

}  // namespace sk
