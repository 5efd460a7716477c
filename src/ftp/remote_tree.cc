#include "ftp/remote_tree.h"

#include <utility>
#include <vector>

#include "ftp/remote_list.h"
#include "ftp/remote_path.h"
#include "sites/exclusion.h"

namespace sk {

namespace {

std::string trim_slashes(const std::string& rel) {
  const size_t first = rel.find_first_not_of('/');
  if (first == std::string::npos) return {};
  return rel.substr(first, rel.find_last_not_of('/') - first + 1);
}

std::string child_rel(const std::string& dir_rel, const std::string& name) {
  return dir_rel.empty() ? name : dir_rel + "/" + name;
}

FtpStatus expect_ok(FtpSession& session, std::string_view name, const std::string& path,
                    std::initializer_list<int> accepted) {
  auto reply = session.command(command_line(name, path), accepted);
  if (!reply.ok()) return reply.take_error();
  return {};
}

// One folder being emptied by delete_remote_tree.
struct DeleteFrame {
  std::string path;
  std::vector<FileEntry> entries;
  size_t next = 0;
};

}  // namespace

FtpStatus scan_remote_tree(PooledConn& conn, const Site& site, const std::string& start_rel,
                           const RemoteFolderCallback& on_folder,
                           const RemoteFileCallback& on_file) {
  const std::string root = normalize_remote_dir(conn.login_dir, site.remotePath);
  std::vector<std::pair<std::string, int>> stack{{trim_slashes(start_rel), 0}};
  while (!stack.empty()) {
    auto [rel, depth] = std::move(stack.back());
    stack.pop_back();
    if (!on_folder(rel)) return {};
    auto entries = list_remote_dir(conn, join_remote(root, rel));
    if (!entries.ok()) return entries.take_error();
    for (const FileEntry& e : entries.value()) {
      if (is_excluded(e.name, site.exclude)) continue;
      if (!e.isDir) {
        on_file(child_rel(rel, e.name), e);
      } else if (depth < kRemoteScanDepth) {
        stack.emplace_back(child_rel(rel, e.name), depth + 1);
      }
    }
  }
  return {};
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
  if (!listed.ok()) return listed.take_error();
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
    if (!inner.ok()) return inner.take_error();
    stack.push_back({std::move(child), std::move(inner).value()});  // `top` is not used after
  }
  return {};
}

}  // namespace sk
