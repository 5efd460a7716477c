/*
 * Walks, creates, renames and deletes remote items over one connection that the caller holds. The
 * walks give walk_folders a lister and get folders and files back through callbacks. The changing
 * operations go through expect_ok, where the server's reply code decides the outcome, and all but
 * make_remote_dirs return the first failure.
 */
#include "ftp/remote_tree.h"

#include <optional>
#include <utility>
#include <vector>

#include "core/slash_path.h"
#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "ftp/remote_tree_paths.h"
#include "sites/exclusion.h"

namespace sk {

namespace {

FtpStatus expect_ok(FtpSession& session, std::string_view name, const std::string& path,
                    std::initializer_list<int> accepted) {
  auto reply = session.command(command_line(name, path), accepted);
  if (!reply.ok()) return std::move(reply).take_error();
  return {};
}

// One folder being emptied by delete_remote_tree.
struct DeleteFrame {
  std::string path;
  std::vector<FileEntry> entries;
  size_t next = 0;
};

}  // namespace

Result<WalkReport> walk_remote_tree(PooledConn& conn, const Site& site,
                                    const std::string& start_rel,
                                    const RemoteFolderCallback& on_folder,
                                    const ListedFileCallback& on_file) {
  const WalkPlan plan{site, normalize_remote_dir(conn.login_dir, site.remotePath), start_rel, 1,
                      nullptr};
  // The flag beside the result says whether the failure broke the connection, which can't be told
  // from the error once it is turned into text.
  const FolderLister list = [&](const std::string& path) -> FolderFetch {
    auto listed = list_remote_folder(conn, path);
    if (listed.ok()) return {std::move(listed).value(), false};
    const bool broken = breaks_connection(listed.error());
    return {fail(ftp_error_text(listed.error())), broken};
  };
  return walk_folders(plan, list, on_folder, on_file);
}

Result<WalkReport> scan_remote_tree(PooledConn& conn, const Site& site,
                                    const std::string& start_rel,
                                    const RemoteFolderCallback& on_folder,
                                    const RemoteFileCallback& on_file) {
  return walk_remote_tree(
      conn, site, start_rel, on_folder,
      [&](const std::string& rel, const ListedEntry& listed) { on_file(rel, listed.entry); });
}

FtpStatus make_remote_dir(PooledConn& conn, const std::string& path) {
  return expect_ok(*conn.session, "MKD", path, {257, 200});
}

void make_remote_dirs(PooledConn& conn, const std::string& remote_path, const std::string& rel,
                      std::set<std::string>& created, const std::function<bool()>& may_send) {
  std::string path = normalize_remote_dir(conn.login_dir, remote_path);
  std::vector<std::string> pieces = rel_components(rel);
  if (!pieces.empty()) pieces.pop_back();  // the file's own name
  // Parents go first because MKD makes one level: for "a/b/c.txt" below "/www" this sends
  // "/www/a", then "/www/a/b". The replies are ignored, since a folder that already exists is
  // commonly refused too.
  for (const std::string& piece : pieces) {
    path = remote_child(path, piece);
    if (!created.insert(path).second) continue;
    if (may_send && !may_send()) return;
    (void)make_remote_dir(conn, path);
  }
}

FtpStatus rename_remote(PooledConn& conn, const std::string& from, const std::string& to) {
  // RNFR only names the source; 350 means the server now waits for RNTO, so no other command may
  // come between the two.
  if (auto rnfr = expect_ok(*conn.session, "RNFR", from, {350}); !rnfr.ok()) return rnfr;
  return expect_ok(*conn.session, "RNTO", to, {250, 200});
}

FtpStatus delete_remote_tree(PooledConn& conn, const std::string& path, bool is_dir) {
  FtpSession& session = *conn.session;
  if (!is_dir) return expect_ok(session, "DELE", path, {250, 200});
  // An explicit stack takes the place of recursion, and a folder gets its RMD only after its
  // entries are gone. For "/a" with a file "f" and an empty folder "b", the order is RMD "/a/b",
  // DELE "/a/f", RMD "/a". A failure midway leaves the earlier deletions done.
  std::vector<DeleteFrame> stack;
  auto listed = list_remote_dir(conn, path);
  if (!listed.ok()) return std::move(listed).take_error();
  stack.push_back({path, std::move(listed).value()});
  while (!stack.empty()) {
    DeleteFrame& top = stack.back();
    if (top.next == top.entries.size()) {
      if (auto rmd = expect_ok(session, "RMD", top.path, {250, 200}); !rmd.ok()) return rmd;
      stack.pop_back();
      continue;
    }
    // `next` moves on before the entry is handled, so the parent resumes at the following entry
    // once a subfolder's frame is popped.
    const FileEntry& e = top.entries[top.next++];
    std::string child = remote_child(top.path, e.name);
    // A link to a folder has `isDir` set as well; going into it would delete the contents of its
    // target, so the link itself is removed.
    if (!e.isDir || e.link) {
      if (auto dele = expect_ok(session, "DELE", child, {250, 200}); !dele.ok()) return dele;
      continue;
    }
    auto inner = list_remote_dir(conn, child);
    if (!inner.ok()) return std::move(inner).take_error();
    stack.push_back({std::move(child), std::move(inner).value()});  // `top` is not used after
  }
  return {};
}

}  // namespace sk
