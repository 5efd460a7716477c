/*
 * Turns git's porcelain status text into a GitStatus and writes such a record as JSON.
 * parse_git_status cuts the text into lines; parse_line sends the branch header to parse_header
 * and appends longer lines as file records. Nothing here reports an error: lines that do not fit
 * are skipped, and unreadable counts become 0. The JSON side works from two static tables, the
 * file table nested in the status table.
 */
#include "git/status.h"

#include "core/json_record.h"

namespace sk {
namespace {

constexpr std::string_view kNoCommitsYet = "No commits yet on ";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Takes every quote at either end, not just one pair, so a text of quotes alone becomes empty.
std::string_view strip_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// The text after "## ": "branch...upstream [ahead 2, behind 1]" and its shorter forms.
void parse_header(std::string_view rest, GitStatus& status) {
  std::string_view head = rest;
  std::string_view tail;
  // git forbids spaces and "[" in branch names, so the first " [" starts the counts.
  if (size_t bracket = rest.find(" ["); bracket != std::string_view::npos) {
    head = rest.substr(0, bracket);
    tail = rest.substr(bracket + 2);
    while (!tail.empty() && tail.back() == ']') tail.remove_suffix(1);
  }
  // Ref names cannot hold "..", so the first "..." is the separator: "main...origin/main" gives
  // "main" and "origin/main".
  if (size_t dots = head.find("..."); dots != std::string_view::npos) {
    status.branch = std::string(head.substr(0, dots));
    status.upstream = std::string(head.substr(dots + 3));
  } else {
    while (starts_with(head, kNoCommitsYet)) head.remove_prefix(kNoCommitsYet.size());
    status.branch = std::string(head);
  }
  while (!tail.empty()) {
    size_t comma = tail.find(", ");
    std::string_view piece = tail.substr(0, comma);
    // A piece that is neither, such as "gone", leaves both counts as they are.
    if (starts_with(piece, "ahead ")) status.ahead = parse_git_count(piece.substr(6));
    if (starts_with(piece, "behind ")) status.behind = parse_git_count(piece.substr(7));
    if (comma == std::string_view::npos) break;
    tail.remove_prefix(comma + 2);
  }
}

const JsonRecord<GitFile>& file_record() {
  static const JsonRecord<GitFile> table{JsonRecordRules::object("struct GitFile"),
                                         {
                                             {"code", &GitFile::code},
                                             {"path", &GitFile::path},
                                         }};
  return table;
}

const JsonRecord<GitStatus>& status_record() {
  static const JsonRecord<GitStatus> table{JsonRecordRules::object("struct GitStatus"),
                                           {
                                               {"isRepo", &GitStatus::isRepo},
                                               {"root", &GitStatus::root},
                                               {"branch", &GitStatus::branch},
                                               {"upstream", &GitStatus::upstream},
                                               {"ahead", &GitStatus::ahead},
                                               {"behind", &GitStatus::behind},
                                               {"remoteUrl", &GitStatus::remoteUrl},
                                               {"files", &GitStatus::files, file_record()},
                                           }};
  return table;
}

void parse_line(std::string_view line, GitStatus& status) {
  if (line.size() < 3) return;
  if (starts_with(line, "## ")) return parse_header(line.substr(3), status);
  // Tested after the header, since a bare "## " has 3 bytes too; from here on bytes 2 and 3 both
  // exist.
  if (line.size() == 3) return;
  // Only warning text can split a character at the cuts; such a line is not a record.
  if (is_continuation_byte(line[2]) || is_continuation_byte(line[3])) return;
  // " M a.txt" gives code " M" and path "a.txt"; byte 2, the blank between them, is dropped.
  status.files.push_back(
      GitFile{std::string(line.substr(0, 2)), std::string(strip_quotes(line.substr(3)))});
}

}  // namespace

uint32_t parse_git_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so value fits 32 bits before the next multiplication and the
    // 64-bit sum cannot wrap; 4294967296 gives 0.
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(value);
}

GitStatus parse_git_status(std::string_view text) {
  GitStatus status;
  status.isRepo = true;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    parse_line(line, status);
    // The last line is already parsed here. Without this break, npos + 1 would wrap to 0, remove
    // nothing and loop forever.
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return status;
}

std::string git_status_json(const GitStatus& status) {
  return record_text(status_record(), status);
}

}  // namespace sk
