/*
 * Cuts arriving bytes into lines and collects their entries under a byte cap and an item cap; feed
 * takes the chunks, then finish flushes the last line and moves the entries out.
 */
#include "ftp/list_reader.h"

#include "ftp/list_line.h"

namespace sk {

std::string ListingSplitter::take_line() {
  std::string_view line = pending_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string text(line);  // a name keeps its bytes, whatever their encoding
  pending_.clear();
  return text;
}

bool ListingReader::feed(std::string_view bytes) {
  // bytes_ never exceeds max_bytes_, so this subtraction cannot wrap.
  if (too_many_ || bytes.size() > max_bytes_ - bytes_) return false;
  bytes_ += bytes.size();
  splitter_.feed(bytes, [this](std::string line) { take(std::move(line)); });
  return !too_many_;
}

std::vector<ListedEntry> ListingReader::finish() {
  splitter_.finish([this](std::string line) { take(std::move(line)); });
  return std::move(entries_);
}

void ListingReader::take(std::string line) {
  ++lines_;
  ReadLine read = read_list_line(line, now_);
  if (read.kind == LineKind::Unread) ++unread_;
  if (read.kind != LineKind::Entry) return;
  // With max_items_ 2, the third entry sets the flag and later feeds are refused.
  if (entries_.size() == max_items_) {
    too_many_ = true;
    return;
  }
  entries_.push_back(std::move(read.listed));
}

}  // namespace sk
