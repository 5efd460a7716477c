/*
 * Checks a new password and address, and masks an address, by walking UTF-8 text one code point at
 * a time. each_char is the shared walk: its callers pass a lambda that leaves the result in
 * captured variables and says whether to go on. Lengths are therefore counted in characters, while
 * cuts are made at byte offsets.
 */
#include "master/master_input.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "core/unicode.h"

namespace sk {
namespace {

constexpr size_t kMinPasswordChars = 8;
constexpr size_t kMaxBullets = 6;
constexpr std::string_view kBullet = "\u2022";

// Calls `fn(start, end, code_point)` for each character of `text`; stops when it returns
// false. An ill-formed sequence comes as a negative code point.
template <class Fn>
void each_char(std::string_view text, Fn fn) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (!fn(static_cast<size_t>(start), static_cast<size_t>(i), c)) return;
  }
}

size_t char_count(std::string_view text) {
  size_t count = 0;
  // The comma expression yields true, so the walk runs to the end; an ill-formed sequence counts
  // as a character too.
  each_char(text, [&](size_t, size_t, UChar32) { return ++count, true; });
  return count;
}

bool has_white_space(std::string_view text) {
  bool found = false;
  each_char(text, [&](size_t, size_t, UChar32 c) {
    found = c >= 0 && u_isUWhiteSpace(c);
    return !found;
  });
  return found;
}

bool valid_email(std::string_view address) {
  size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view domain = address.substr(at + 1);
  // front() needs a non-empty domain, which finding a "." has just proved.
  if (domain.find('.') == std::string_view::npos || domain.front() == '.') return false;
  return address.back() != '.' && !has_white_space(address);
}

}  // namespace

Status validate_master_input(std::string_view password, std::string_view email) {
  if (char_count(password) < kMinPasswordChars) return fail(kMasterTooShort);
  if (!valid_email(trim_white_space(email))) return fail(kInvalidEmail);
  return {};
}

std::string mask_email(std::string_view email) {
  size_t at = email.find('@');
  if (at == std::string_view::npos) return "";
  std::string_view local = email.substr(0, at);
  const size_t n = char_count(local);
  // n is unsigned, so lengths up to 2 are settled before n - 2 could wrap. Five characters give 3
  // bullets, twelve give 6.
  const size_t bullets = n <= 2 ? 1 : std::min(n - 2, kMaxBullets);
  size_t shown = 0, kept = 0;
  each_char(local, [&](size_t, size_t end, UChar32) {
    kept = end;
    return ++shown < 2;
  });
  std::string out(local.substr(0, kept));
  for (size_t i = 0; i < bullets; ++i) out += kBullet;
  out += email.substr(at);
  return out;
}

}  // namespace sk
