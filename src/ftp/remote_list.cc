#include "ftp/remote_list.h"

#include "core/unicode.h"
#include "ftp/data_connection.h"
#include "ftp/list_line.h"
#include "ftp/remote_path.h"

namespace sk {

namespace {

// One LIST transfer: its data as lines, or the first failure (a read failure on the data
// connection counts as an unreadable reply).
FtpResult<std::vector<std::string>> list_transfer(FtpSession& session, std::string_view command) {
  auto data = open_data_connection(session, command, {150, 125});
  if (!data.ok()) return data.take_error();
  std::string bytes;
  char chunk[kDataChunkSize];
  for (;;) {
    auto n = data->read_some(chunk, sizeof chunk);
    if (!n.ok()) return malformed_reply();  // `data` is finished as it goes out of scope
    if (n.value() == 0) break;
    bytes.append(chunk, n.value());
  }
  if (auto done = finish_transfer(session, data.value()); !done.ok()) return done.take_error();
  return listing_lines(bytes);
}

// Decides whether each link names a folder by changing into it.
void probe_links(FtpSession& session, const std::string& path, std::vector<FileEntry>& entries) {
  for (FileEntry& e : entries) {
    if (!e.link) continue;
    e.isDir = session.command(command_line("CWD", remote_child(path, e.name)), {200, 250}).ok();
  }
}

}  // namespace

std::vector<std::string> listing_lines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string_view line(data.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(lossy_utf8(line));
    start = end + 1;
  }
  return lines;
}

FtpResult<std::vector<FileEntry>> list_remote_dir(PooledConn& conn, const std::string& path) {
  FtpSession& session = *conn.session;
  if (auto cwd = session.command(command_line("CWD", path), {200, 250}); !cwd.ok()) {
    return cwd.take_error();
  }
  // Servers that do not know "-a" refuse it or list nothing; then plain LIST is asked. After a
  // failure that broke the session (its replies may be out of step) the fallback would only
  // read stale replies, so that failure is returned for the caller to retry elsewhere.
  auto lines = list_transfer(session, command_line("LIST", "-a"));
  if (!lines.ok() && breaks_connection(lines.error())) return lines.take_error();
  if (!lines.ok() || lines->empty()) {
    lines = list_transfer(session, command_line("LIST"));
    if (!lines.ok()) return lines.take_error();
  }
  std::vector<FileEntry> entries;
  for (const std::string& line : lines.value()) {
    auto entry = entry_from_list_line(line);
    if (!entry || entry->name == "." || entry->name == "..") continue;
    entries.push_back(std::move(*entry));
  }
  probe_links(session, path, entries);
  sort_entries(entries);
  return entries;
}

FtpResult<std::optional<FileEntry>> find_remote_entry(PooledConn& conn, const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? std::string()
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  auto entries = list_remote_dir(conn, parent);
  if (!entries.ok()) return entries.take_error();
  for (FileEntry& e : entries.value()) {
    if (e.name == name) return std::optional<FileEntry>(std::move(e));
  }
  return std::optional<FileEntry>();
}

}  // namespace sk
