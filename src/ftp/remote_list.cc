#include "ftp/remote_list.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/unicode.h"
#include "ftp/data_connection.h"
#include "ftp/list_reader.h"
#include "ftp/remote_path.h"

namespace sk {

namespace {

FtpError listing_too_large(const ListingReader& reader) {
  if (reader.too_many_items()) {
    return connection_error("the server sent a listing of more than " +
                            std::to_string(kMaxListingItems) + " items");
  }
  return connection_error("the server sent a listing larger than " +
                          std::to_string(kMaxListingBytes) + " bytes");
}

int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One LIST transfer read into `reader`, or the first failure (a read failure on the data
// connection counts as an unreadable reply). Data past the cap is not read: the transfer is
// given up, and the data connection closes as `data` goes out of scope.
FtpStatus list_transfer(FtpSession& session, std::string_view command, ListingReader& reader) {
  auto data = open_data_connection(session, command, {150, 125});
  if (!data.ok()) return std::move(data).take_error();
  char chunk[kDataChunkSize];
  for (;;) {
    auto n = data->read_some(chunk, sizeof chunk);
    if (!n.ok()) return malformed_reply();  // `data` is finished as it goes out of scope
    if (n.value() == 0) break;
    if (!reader.feed(std::string_view(chunk, n.value()))) return listing_too_large(reader);
  }
  return finish_transfer(session, data.value());
}

// The entries of one LIST transfer.
FtpResult<std::vector<ListedEntry>> list_entries(FtpSession& session, std::string_view command,
                                                 size_t& lines) {
  ListingReader reader(now_seconds());
  FtpStatus done = list_transfer(session, command, reader);
  lines = reader.lines();
  if (!done.ok()) return std::move(done).take_error();
  return reader.finish();
}

// Decides whether each link names a folder by changing into it.
void probe_links(FtpSession& session, const std::string& path, std::vector<ListedEntry>& entries) {
  for (ListedEntry& listed : entries) {
    FileEntry& e = listed.entry;
    if (!e.link) continue;
    e.isDir = session.command(command_line("CWD", remote_child(path, e.name)), {200, 250}).ok();
  }
}

// The order of sort_entries, keeping what each entry carries beside its FileEntry.
void sort_listed(std::vector<ListedEntry>& entries) {
  std::vector<std::pair<std::string, ListedEntry>> keyed;
  keyed.reserve(entries.size());
  for (ListedEntry& e : entries) {
    std::string key = to_lower(e.entry.name);
    keyed.emplace_back(std::move(key), std::move(e));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.entry.isDir != b.second.entry.isDir) return a.second.entry.isDir;
    return a.first < b.first;  // std::string compares its bytes as unsigned char
  });
  for (size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

}  // namespace

std::vector<std::string> listing_lines(const std::string& data) {
  std::vector<std::string> lines;
  ListingSplitter splitter;
  auto add = [&](std::string line) { lines.push_back(std::move(line)); };
  splitter.feed(data, add);
  splitter.finish(add);
  return lines;
}

FtpResult<RemoteFolderListing> list_remote_folder(PooledConn& conn, const std::string& path) {
  FtpSession& session = *conn.session;
  if (auto cwd = session.command(command_line("CWD", path), {200, 250}); !cwd.ok()) {
    return std::move(cwd).take_error();
  }
  // Servers that do not know "-a" refuse it or list nothing; then plain LIST is asked. After a
  // failure that broke the session (its replies may be out of step) the fallback would only
  // read stale replies, so that failure is returned for the caller to retry elsewhere.
  size_t lines = 0;
  auto entries = list_entries(session, command_line("LIST", "-a"), lines);
  if (!entries.ok() && breaks_connection(entries.error())) return std::move(entries).take_error();
  if (!entries.ok() || lines == 0) {
    entries = list_entries(session, command_line("LIST"), lines);
    if (!entries.ok()) return std::move(entries).take_error();
  }
  probe_links(session, path, entries.value());
  sort_listed(entries.value());
  return RemoteFolderListing{std::move(entries).value(), 0};
}

FtpResult<std::vector<FileEntry>> list_remote_dir(PooledConn& conn, const std::string& path) {
  auto listed = list_remote_folder(conn, path);
  if (!listed.ok()) return std::move(listed).take_error();
  std::vector<FileEntry> entries;
  entries.reserve(listed->entries.size());
  for (ListedEntry& e : listed->entries) entries.push_back(std::move(e.entry));
  return entries;
}

FtpResult<std::optional<FileEntry>> find_remote_entry(PooledConn& conn, const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? std::string()
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  auto entries = list_remote_dir(conn, parent);
  if (!entries.ok()) return std::move(entries).take_error();
  for (FileEntry& e : entries.value()) {
    if (e.name == name) return std::optional<FileEntry>(std::move(e));
  }
  return std::optional<FileEntry>();
}

}  // namespace sk
