// The reader of Wine's registry file format: "[key\\path] stamp" headers followed by
// "name"=value lines, where a value is a string ("..." or str(n):"..."), dword:xxxxxxxx or
// hex[(n)]:xx,xx,... whose lines may continue after a trailing "\".
#include "exchange/wine_registry.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "core/file_write.h"
#include "core/hex.h"
#include "core/unicode.h"
#include "exchange/import_result.h"
#include "exchange/utf16.h"

namespace sk {
namespace {

// One escape after "\" at `s[i]` (an ASCII character), as Wine writes them: C letters,
// \xHHHH, octal, or the character itself.
char16_t unescape(std::string_view s, size_t& i) {
  // The two tables run in parallel: "n" is at position 4 and so gives code 10, the line feed.
  static constexpr std::string_view kLetters = "abefnrtv";
  static constexpr char16_t kCodes[] = {7, 8, 27, 12, 10, 13, 9, 11};
  const char c = s[i];
  if (auto k = kLetters.find(c); k != std::string_view::npos) return ++i, kCodes[k];
  if (c == 'x') {
    ++i;
    // An "x" with no hex digit after it stands for the letter itself.
    if (i >= s.size() || hex_digit_value(s[i]) < 0) return u'x';
    char16_t v = 0;
    // Stops after four digits, so "\x00e4b" gives U+00E4 followed by a plain "b"; fewer digits are
    // accepted too.
    for (int n = 0; n < 4 && i < s.size() && hex_digit_value(s[i]) >= 0; ++n, ++i)
      v = static_cast<char16_t>(v * 16 + hex_digit_value(s[i]));
    return v;
  }
  if (c >= '0' && c <= '7') {
    char16_t v = 0;
    // At most three octal digits: "\101" gives 65, the letter "A".
    for (int n = 0; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i)
      v = static_cast<char16_t>(v * 8 + (s[i] - '0'));
    return v;
  }
  return static_cast<char16_t>(s[i++]);  // any other ASCII character stands for itself
}

// Reads an escaped text from `s[i]` up to the unescaped `end`; false when `end` is missing.
bool read_escaped(std::string_view s, size_t& i, char end, std::u16string& out) {
  while (i < s.size()) {
    const char c = s[i];
    // Only an unescaped `end` gets here, because an escape below consumes the character after its
    // "\". On success `i` stands behind `end`.
    if (c == end) return ++i, true;
    if (c == '\\' && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0x80) {
      ++i;
      out += unescape(s, i);
      continue;
    }
    if (c == '\\' && ++i == s.size()) break;  // a "\" at the very end escapes nothing
    append_utf8_char_as_utf16(s, i, out);     // "\" before a non-ASCII character: the character
  }
  return false;
}

void skip_space(std::string_view s, size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

// The lines are views into `text`, which must outlive them. A text that ends in a line feed yields
// one more, empty line, which the parser passes over.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Makes one pass over the lines, with `next_` as the shared position: run() steps it line by line,
// and read_hex() moves it on over continuation lines so that they are not read again as lines of
// their own. A malformed value line is dropped alone, while a malformed header also drops the
// values below it up to the next readable header.
class Parser {
 public:
  explicit Parser(std::string_view text) : lines_(split_lines(text)) {}

  void run(RegistryKey& root) {
    for (; next_ < lines_.size(); ++next_) {
      std::string_view line = lines_[next_];
      // Lines that start in any other way are ignored, as are values that come before the first
      // header.
      if (line.starts_with('[')) {
        current_ = read_key_header(root, line);
      } else if (current_ && (line.starts_with('"') || line.starts_with('@'))) {
        read_value_line(*current_, line);
      }
    }
  }

 private:
  static RegistryKey* read_key_header(RegistryKey& root, std::string_view line) {
    size_t i = 1;
    std::u16string path;
    // Whatever follows the closing "]", such as the stamp, is not looked at.
    if (!read_escaped(line, i, ']', path)) return nullptr;
    RegistryKey* key = &root;
    size_t start = 0;
    // Unescaping has already turned the file's doubled backslashes into single ones, so each one
    // left is a separator.
    while (start <= path.size()) {
      size_t end = path.find(u'\\', start);
      if (end == std::u16string::npos) end = path.size();
      if (end > start) {
        std::string name = utf16_to_utf8(std::u16string_view(path).substr(start, end - start));
        // Looking up the lower-case name makes headers that differ only in case share one key,
        // which keeps the spelling met first. Missing parents are created on the way, so headers
        // may come in any order.
        auto& child = key->subkeys[to_lower(name)];
        if (!child) {
          child = std::make_unique<RegistryKey>();
          child->name = std::move(name);
        }
        key = child.get();
      }
      start = end + 1;
    }
    return key;
  }

  void read_value_line(RegistryKey& key, std::string_view line) {
    size_t i = 0;
    std::u16string name;
    if (line[0] == '@') {
      // `name` stays empty here, which is how the default value is stored.
      i = 1;
    } else if (++i; !read_escaped(line, i, '"', name)) {
      return;
    }
    skip_space(line, i);
    if (i >= line.size() || line[i] != '=') return;
    ++i;
    skip_space(line, i);
    RegistryValue value;
    if (!read_data(line.substr(i), value)) return;
    // A name that occurs again under the same key replaces the earlier value.
    key.values[to_lower(utf16_to_utf8(name))] = std::move(value);
  }

  bool read_data(std::string_view s, RegistryValue& value) {
    uint32_t type = kRegSz;
    size_t i = 0;
    if (s.starts_with("str:\"")) {
      // Index of the opening quote, where the plain and the "str(n):" forms also leave `i`.
      i = 4;
    } else if (s.starts_with("str(")) {
      // The type is read from behind "str(", and the quote must follow the "):" directly.
      if (!read_type(s, i = 4, type) || i >= s.size() || s[i] != '"') return false;
    } else if (s.starts_with("dword:")) {
      return read_dword(s.substr(6), value);
    } else if (s.starts_with("hex:")) {
      value.type = kRegBinary;
      return read_hex(s.substr(4), value.data);
    } else if (s.starts_with("hex(")) {
      if (!read_type(s, i = 4, value.type)) return false;
      return read_hex(s.substr(i), value.data);
    } else if (!s.starts_with('"')) {
      return false;
    }
    std::u16string text;
    ++i;
    if (!read_escaped(s, i, '"', text)) return false;
    // The quoted form carries no terminator, so the closing NUL of a registry string is added;
    // string_value_text takes it off again.
    text += u'\0';
    value.type = type;
    value.data = utf16_to_le_bytes(text);
    return true;
  }

  // "n):" after "str(" or "hex(", with n in hexadecimal; `i` ends behind the ":" or "(...)".
  static bool read_type(std::string_view s, size_t& i, uint32_t& type) {
    uint64_t n = 0;
    const size_t start = i;
    // The bound on `n` is tested before each digit, so the 64-bit sum cannot overflow, however
    // many digits there are.
    for (; i < s.size() && hex_digit_value(s[i]) >= 0 && n <= UINT32_MAX; ++i)
      n = n * 16 + static_cast<uint64_t>(hex_digit_value(s[i]));
    // Refuses a missing number, one that does not fit 32 bits, and anything but "):" after it.
    if (i == start || n > UINT32_MAX || !s.substr(i).starts_with("):")) return false;
    type = static_cast<uint32_t>(n);
    i += 2;
    return true;
  }

  static bool read_dword(std::string_view s, RegistryValue& value) {
    uint32_t n = 0;
    size_t i = 0;
    // Fewer than eight digits are accepted, so "1f" gives 31; anything after the eighth digit is
    // ignored.
    for (; i < s.size() && i < 8 && hex_digit_value(s[i]) >= 0; ++i)
      n = n * 16 + static_cast<uint32_t>(hex_digit_value(s[i]));
    if (i == 0) return false;
    value.type = kRegDword;
    // Stored with the lowest byte first, as number_value_text expects for kRegDword: 102 in
    // hexadecimal becomes 02 01 00 00.
    value.data = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                  static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
    return true;
  }

  // Bytes "xx,xx,..." that continue on the next line after a trailing "\".
  bool read_hex(std::string_view s, std::string& out) {
    for (;;) {
      size_t i = 0;
      skip_space(s, i);
      while (i < s.size() && hex_digit_value(s[i]) >= 0) {
        int v = hex_digit_value(s[i++]);
        // A single digit is a byte as well: "a,0b" gives 0A 0B.
        if (i < s.size() && hex_digit_value(s[i]) >= 0) v = v * 16 + hex_digit_value(s[i++]);
        if (i < s.size() && hex_digit_value(s[i]) >= 0) return false;  // more than one byte
        out += static_cast<char>(v);
        skip_space(s, i);
        if (i < s.size() && s[i] == ',') ++i;
        skip_space(s, i);
      }
      // The comma after the last byte is already consumed, so a line either ends here or has its
      // "\" next.
      if (i == s.size()) return true;
      // Any other character, or a "\" with no line after it, makes the whole value invalid.
      if (s[i] != '\\' || next_ + 1 >= lines_.size()) return false;
      // Leaves `next_` on the last line consumed; the step in run() then moves past it.
      s = lines_[++next_];
    }
  }

  std::vector<std::string_view> lines_;
  size_t next_ = 0;
  // The key that value lines go to; null before the first header and after an unreadable one.
  RegistryKey* current_ = nullptr;
};

}  // namespace

Registry Registry::parse(std::string_view text) {
  Registry registry;
  // The parser lives only for this statement, and the tree holds its own copies of names and data,
  // so `text` may go away afterwards.
  Parser(text).run(*registry.root_);
  return registry;
}

Result<Registry> Registry::read(const std::filesystem::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) return Registry();
  auto text = read_import_file(file.string());
  if (!text) return std::move(text).take_error();
  return parse(*text);
}

Registry Registry::load(const std::filesystem::path& file) {
  auto registry = read(file);
  return registry ? std::move(*registry) : Registry();
}

}  // namespace sk
