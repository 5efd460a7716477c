// ListingReader: the data of one LIST transfer read as it arrives, line by line, into the
// entries of the folder, so only the entries and one unfinished line are ever held. The data
// is capped: past `max_bytes`, or past `max_items` entries, the reader refuses more, and the
// caller ends the transfer. One
// reader per transfer, used by the thread that reads it. Copy and move as the members allow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/list_entry.h"

namespace sk {

inline constexpr size_t kMaxListingBytes = size_t{64} << 20;  // 64 MiB per LIST
// Items per LIST: as many as 64 MiB of the shortest Unix lines (32 bytes) hold. Only a
// hostile listing of tiny lines has more, whose entries would take many times its memory.
inline constexpr size_t kMaxListingItems = kMaxListingBytes / 32;

// Splits data at LF into lines without their CR LF (or lone final CR), as their bytes (names
// are sent back exactly as listed); empty lines are dropped. `on_line` gets each line once it is whole.
class ListingSplitter {
 public:
  template <class OnLine>
  void feed(std::string_view bytes, OnLine&& on_line) {
    while (!bytes.empty()) {
      const size_t lf = bytes.find('\n');
      if (lf == std::string_view::npos) {
        pending_.append(bytes);
        return;
      }
      pending_.append(bytes.substr(0, lf));
      bytes.remove_prefix(lf + 1);
      emit(on_line);
    }
  }
  // Ends the data: a last line without LF is given too.
  template <class OnLine>
  void finish(OnLine&& on_line) {
    emit(on_line);
  }

 private:
  template <class OnLine>
  void emit(OnLine& on_line) {
    std::string line = take_line();
    if (!line.empty()) on_line(std::move(line));
  }
  std::string take_line();

  std::string pending_;  // the bytes of the unfinished line
};

class ListingReader {
 public:
  // `now` decides the year of Unix lines with a clock time (see entry_from_list_line).
  ListingReader(int64_t now, size_t max_bytes = kMaxListingBytes,
                size_t max_items = kMaxListingItems)
      : now_(now), max_bytes_(max_bytes), max_items_(max_items) {}

  // Takes the next bytes; false, taking nothing, once the data would pass `max_bytes`, and
  // false once an entry past `max_items` was met (see too_many_items).
  bool feed(std::string_view bytes);
  // True when the data held more than `max_items` entries.
  bool too_many_items() const { return too_many_; }
  // Ends the data and answers the entries in listing order: lines that give no entry, and
  // "." and "..", are left out.
  std::vector<ListedEntry> finish();

  // How many lines the data has held so far (readable or not).
  size_t lines() const { return lines_; }
  // How many of them could not be read (see read_list_line): neither an entry nor a line that
  // is rightly skipped ("total 12", ".", "..", a device).
  size_t unread_lines() const { return unread_; }

 private:
  void take(std::string line);

  int64_t now_;
  size_t max_bytes_;
  size_t max_items_;
  bool too_many_ = false;
  size_t bytes_ = 0;
  size_t lines_ = 0;
  size_t unread_ = 0;
  ListingSplitter splitter_;
  std::vector<ListedEntry> entries_;
};

}  // namespace sk
