// The fact form of a listing line, as servers that answer LIST in the machine-readable style
// send it: "fact=value;fact=value; name", for example "type=dir;modify=20240115103000; img".
// The facts "type", "size" and "modify" are read; unknown facts are ignored.
//
// The name is everything after the first "; ", so a name may hold ";" itself. Without "; "
// the name is what follows the last ";". A line that begins with a blank has no facts.
#include <string>

#include "ftp/list_line.h"
#include "ftp/list_scan.h"
#include "ftp/utc_time.h"

namespace sk {

namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "%Y%m%d%H%M%S": exactly fourteen digits naming a valid UTC time.
std::optional<int64_t> fact_time(std::string_view v) {
  if (v.size() != 14 || !all_digits(v)) return std::nullopt;
  auto num = [&](size_t at, size_t len) { return std::stoi(std::string(v.substr(at, len))); };
  UtcDateTime t{num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2), num(12, 2)};
  if (t.second == 60) t.second = 59;  // a leap second counts as the second before it
  if (!is_valid_utc(t)) return std::nullopt;
  return utc_seconds(t);
}

// Applies one "fact=value" item to `e`; false when the item rejects the line.
bool apply_fact(std::string_view item, FileEntry& e) {
  const size_t eq = item.find('=');
  const std::string fact = ascii_lower(item.substr(0, eq));
  const std::string_view value = item.substr(eq + 1);
  if (fact == "type") {
    const std::string type = ascii_lower(value);
    e.isDir = type == "dir" || type == "cdir" || type == "pdir";
    e.link = type == "link";
    return e.isDir || e.link || type == "file";
  }
  if (fact == "size") {
    const auto size = parse_u64(value);
    if (size) e.size = *size;
    return size.has_value();
  }
  if (fact == "modify") {
    const auto time = fact_time(value);
    if (time) e.mtime = *time > 0 ? *time : 0;
    return time.has_value();
  }
  return true;
}

// Splits the line into its fact list and its name.
bool split_facts(std::string_view line, std::string_view& facts, std::string_view& name) {
  size_t end = line.find("; ");
  if (!line.empty() && line[0] == ' ') {
    end = 0;
  } else if (end == std::string_view::npos) {
    end = line.rfind(';');
    if (end == std::string_view::npos) return false;
  }
  facts = line.substr(0, end);
  name = line.substr(std::min(line.size(), end + 1));
  while (!name.empty() && is_ascii_space(name.front())) name.remove_prefix(1);
  return !name.empty();
}

}  // namespace

std::optional<FileEntry> entry_from_fact_line(std::string_view line) {
  std::string_view facts, name;
  if (!split_facts(line, facts, name)) return std::nullopt;
  FileEntry e;
  bool has_fact = false;
  size_t start = 0;
  while (start < facts.size()) {
    size_t end = facts.find(';', start);
    if (end == std::string_view::npos) end = facts.size();
    const std::string_view item = facts.substr(start, end - start);
    start = end + 1;
    if (item.find('=') == std::string_view::npos) continue;
    has_fact = true;
    if (!apply_fact(item, e)) return std::nullopt;
  }
  if (!has_fact && line[0] != ' ') return std::nullopt;
  e.name = std::string(name);
  return e;
}

}  // namespace sk
