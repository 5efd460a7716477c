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

// One folder waiting in a walk: its `rel`, where it really is, its depth below the start, and
// whether the walk came to it through a link (then its `rel` is not where it lies).
struct WalkFrame {
  std::string rel;
  std::string resolved;
  int depth = 0;
  bool through_link = false;
};

// Notes the folders of one listing before any is queued: where its folder links point, and
// the plain folders of a folder that lies where its `rel` says, which the walk always enters,
// so that a link beside them does not enter them too.
void note_folders(WalkPaths& paths, const WalkFrame& frame, const std::vector<ListedEntry>& entries,
                  const Site& site) {
  for (const ListedEntry& listed : entries) {
    const FileEntry& e = listed.entry;
    if (!e.isDir) continue;
    if (e.link) {
      if (!listed.link_target.empty()) paths.add_link(frame.resolved, e.name, listed.link_target);
    } else if (!frame.through_link && frame.depth < kRemoteScanDepth &&
               !is_excluded(e.name, site.exclude)) {
      paths.visit(remote_child(frame.resolved, e.name));
    }
  }
}

// The resolved path of the listed folder `listed` inside `frame`, when the walk is to enter
// it. A plain folder of a folder that lies where its `rel` says always is (a loop needs a
// link). A folder link is entered only when its listed target is known, and a plain folder
// reached through a link only when it is, and either only when it leads to a folder this walk
// has not entered or queued yet.
std::optional<std::string> folder_path(WalkPaths& paths, const WalkFrame& frame,
                                       const ListedEntry& listed) {
  if (!listed.entry.link) {
    std::string path = remote_child(frame.resolved, listed.entry.name);
    if (frame.through_link && !paths.visit(path)) return std::nullopt;
    return path;
  }
  if (listed.link_target.empty()) return std::nullopt;
  auto resolved = paths.resolve(frame.resolved, listed.link_target);
  if (!resolved || !paths.visit(*resolved)) return std::nullopt;
  return resolved;
}

// One folder being emptied by delete_remote_tree.
struct DeleteFrame {
  std::string path;
  std::vector<FileEntry> entries;
  size_t next = 0;
};

}  // namespace

FtpStatus walk_remote_tree(PooledConn& conn, const Site& site, const std::string& start_rel,
                           const RemoteFolderCallback& on_folder,
                           const ListedFileCallback& on_file) {
  const std::string root = normalize_remote_dir(conn.login_dir, site.remotePath);
  WalkPaths paths;
  const std::string start = trim_slashes(start_rel);
  std::vector<WalkFrame> stack{
      {start, paths.resolve("/", join_remote(root, start)).value_or("/"), 0, false}};
  paths.visit(stack.back().resolved);
  while (!stack.empty()) {
    WalkFrame frame = std::move(stack.back());
    stack.pop_back();
    if (!on_folder(frame.rel)) return {};
    auto folder = list_remote_folder(conn, join_remote(root, frame.rel));
    if (!folder.ok()) return std::move(folder).take_error();
    note_folders(paths, frame, folder->entries, site);
    for (const ListedEntry& listed : folder->entries) {
      const FileEntry& e = listed.entry;
      if (is_excluded(e.name, site.exclude)) continue;
      if (!e.isDir) {
        on_file(child_path(frame.rel, e.name), listed);
        continue;
      }
      if (frame.depth >= kRemoteScanDepth) continue;
      auto resolved = folder_path(paths, frame, listed);
      if (!resolved) continue;
      stack.push_back({child_path(frame.rel, e.name), std::move(*resolved), frame.depth + 1,
                       frame.through_link || e.link});
    }
  }
  return {};
}

FtpStatus scan_remote_tree(PooledConn& conn, const Site& site, const std::string& start_rel,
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
  for (const std::string& piece : pieces) {
    path = remote_child(path, piece);
    if (!created.insert(path).second) continue;
    if (may_send && !may_send()) return;
    (void)make_remote_dir(conn, path);
  }
}

FtpStatus rename_remote(PooledConn& conn, const std::string& from, const std::string& to) {
  if (auto rnfr = expect_ok(*conn.session, "RNFR", from, {350}); !rnfr.ok()) return rnfr;
  return expect_ok(*conn.session, "RNTO", to, {250, 200});
}

FtpStatus delete_remote_tree(PooledConn& conn, const std::string& path, bool is_dir) {
  FtpSession& session = *conn.session;
  if (!is_dir) return expect_ok(session, "DELE", path, {250, 200});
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
    const FileEntry& e = top.entries[top.next++];
    std::string child = remote_child(top.path, e.name);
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
