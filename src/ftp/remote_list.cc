#include "ftp/remote_list.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/slash_path.h"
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
// `next` gives the command of a listing to send ahead once the data has ended.
FtpStatus list_transfer(FtpSession& session, std::string_view command, ListingReader& reader,
                        const std::function<std::string()>& next) {
  auto data = open_data_connection(session, command, {150, 125});
  if (!data.ok()) return std::move(data).take_error();
  char chunk[kDataChunkSize];
  for (;;) {
    auto n = data->read_some(chunk, sizeof chunk);
    if (!n.ok()) return malformed_reply();  // `data` is finished as it goes out of scope
    if (n.value() == 0) break;
    if (!reader.feed(std::string_view(chunk, n.value()))) return listing_too_large(reader);
  }
  // A listing by path of fewer than two lines is asked again after a CWD (list_folder_lines),
  // which would give up a listing sent ahead.
  const bool whole = reader.lines() >= 2;
  return finish_transfer(session, data.value(), next && whole ? next() : std::string());
}

// What one LIST transfer gave.
struct ListRead {
  std::vector<ListedEntry> entries;
  size_t lines = 0;   // lines of the data, readable or not
  size_t unread = 0;  // of them, those that could not be read
};

FtpResult<ListRead> list_entries(FtpSession& session, std::string_view command,
                                 const std::function<std::string()>& next = {}) {
  ListingReader reader(now_seconds());
  FtpStatus done = list_transfer(session, command, reader, next);
  if (!done.ok()) return std::move(done).take_error();
  ListRead read;
  read.entries = reader.finish();  // first: it reads a last line without a line end
  read.lines = reader.lines();
  read.unread = reader.unread_lines();
  return read;
}

std::vector<std::string> sorted_names(const ListRead& read) {
  std::vector<std::string> names;
  for (const ListedEntry& e : read.entries) names.push_back(e.entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A bare "LIST -a" that gave one file "-a" and nothing else: the server took the option for a
// name. Where a folder really holds only that file, "LIST -a ." lists the same.
bool took_option_as_name(const ListRead& read) {
  return read.lines == 1 && read.entries.size() == 1 && !read.entries[0].entry.isDir &&
         read.entries[0].entry.name == "-a";
}

// The folder's listing after a CWD into it: "LIST -a", where the server refuses it or lists
// nothing "LIST", and where it took "-a" for a name "LIST -a ." (learned for the session).
// After a failure that broke the session (its replies may be out of step) nothing more is
// sent: the failure is returned for the caller to retry elsewhere.
FtpResult<ListRead> list_after_cwd(FtpSession& session, const std::string& path) {
  ListingWay& way = session.listing_way();
  if (auto cwd = session.command(command_line("CWD", path), {200, 250}); !cwd.ok()) {
    return std::move(cwd).take_error();
  }
  way.cwd = path;
  way.cwd_names.reset();
  auto read = list_entries(
      session, way.dash_a_is_a_name ? command_line("LIST", "-a .") : command_line("LIST", "-a"));
  if (!read.ok() && breaks_connection(read.error())) return read;
  if (read.ok() && !way.dash_a_is_a_name && took_option_as_name(read.value())) {
    way.dash_a_is_a_name = true;
    read = list_entries(session, command_line("LIST", "-a ."));
    if (!read.ok() && breaks_connection(read.error())) return read;
  }
  if (!read.ok() || read->lines == 0) read = list_entries(session, command_line("LIST"));
  if (read.ok()) way.cwd_names = sorted_names(*read);
  return read;
}

// A path that every server reads as one folder after "LIST -a ": absolute, and without white
// space (which some servers split arguments at) or pattern characters (which some expand).
bool listable_by_path(const std::string& path) {
  return path.starts_with('/') && path.find_first_of(" \t\n\v\f\r*?[]{}~\\") == std::string::npos;
}

// The folder listed by its path, without a CWD: "LIST -a <path>". A listing by path that gave
// two lines or more is taken as the folder's (vsftpd, ProFTPD and Pure-FTPd list "." and ".."
// besides the entries); with fewer the path may name a file or nothing at all, which some
// servers answer with an empty listing, and the folder is listed after a CWD as before, so its
// error is the reply to that CWD.
//
// Whether the server lists the path, not its working folder, is checked once a session: the
// first listing by path is made from a working folder whose listing is known and not empty,
// then the folder is listed after a CWD. The same names, other than the working folder's, show that
// listing by path works; other names show it does not, as does a refused path where the CWD way
// lists the folder. From then on the session lists the one way or the other.
//
// MLSD is not used although most servers offer it: its times are exact to the second where
// LIST shows minutes, so every time recorded from a LIST would read as changed, and servers
// differ in how they show links and hidden files in it.
//
// Once listing by path is known to work, the next folder's listing may go out ahead (`next`),
// when that folder too can be listed by its path.
FtpResult<ListRead> list_folder_lines(PooledConn& conn, const std::string& path,
                                      const std::function<std::string()>& next) {
  FtpSession& session = *conn.session;
  ListingWay& way = session.listing_way();
  const bool unknown = way.by_path == ListingWay::ByPath::Unknown;
  if (way.by_path == ListingWay::ByPath::Fails || !listable_by_path(path) ||
      (unknown && (!way.cwd_names || way.cwd_names->empty() || path == way.cwd))) {
    return list_after_cwd(session, path);
  }
  const std::optional<std::vector<std::string>> before = way.cwd_names;
  const auto next_command = [&]() -> std::string {
    const std::string next_path = unknown || !next ? std::string() : next();
    return listable_by_path(next_path) ? list_by_path_command(next_path) : std::string();
  };
  auto by_path = list_entries(session, list_by_path_command(path), next_command);
  if (!by_path.ok() && breaks_connection(by_path.error())) return by_path;
  const bool whole = by_path.ok() && by_path->lines >= 2;
  if (whole && !unknown) return by_path;
  auto after_cwd = list_after_cwd(session, path);
  if (!after_cwd.ok()) return after_cwd;
  const std::vector<std::string> names = sorted_names(*after_cwd);
  if (whole && sorted_names(*by_path) != names) {
    way.by_path = ListingWay::ByPath::Fails;
  } else if (whole && names != before) {
    way.by_path = ListingWay::ByPath::Works;
  } else if (!whole && after_cwd->lines > 0 && (!by_path.ok() || by_path->lines == 0)) {
    way.by_path = ListingWay::ByPath::Fails;
  }
  return after_cwd;
}

// Decides whether each link names a folder by changing into it.
void probe_links(FtpSession& session, const std::string& path, std::vector<ListedEntry>& entries) {
  for (ListedEntry& listed : entries) {
    FileEntry& e = listed.entry;
    if (!e.link) continue;
    const std::string child = remote_child(path, e.name);
    e.isDir = session.command(command_line("CWD", child), {200, 250}).ok();
    if (!e.isDir) continue;
    session.listing_way().cwd = child;
    session.listing_way().cwd_names.reset();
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

std::string list_by_path_command(const std::string& path) {
  return command_line("LIST", "-a " + path);
}

FtpResult<RemoteFolderListing> list_remote_folder(PooledConn& conn, const std::string& path,
                                                  const std::function<std::string()>& next) {
  auto read = list_folder_lines(conn, path, next);
  if (!read.ok()) return std::move(read).take_error();
  RemoteFolderListing folder;
  folder.entries = std::move(read->entries);
  folder.unread_lines = read->unread;
  probe_links(*conn.session, path, folder.entries);
  sort_listed(folder.entries);
  return folder;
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
  const std::string name = last_piece(path);
  std::string parent = before_last_piece(path);
  if (parent.empty() && path.starts_with('/')) parent = "/";
  auto entries = list_remote_dir(conn, parent);
  if (!entries.ok()) return std::move(entries).take_error();
  for (FileEntry& e : entries.value()) {
    if (e.name == name) return std::optional<FileEntry>(std::move(e));
  }
  return std::optional<FileEntry>();
}

}  // namespace sk
