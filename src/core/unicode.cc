/*
 * Checks, repairs, lower-cases and trims UTF-8 text through ICU. The scans advance one code point
 * at a time, and a negative code point from ICU marks an ill-formed sequence. Repair and
 * lower-casing run the validity check first and hand back a plain copy when there is nothing to do
 * or the text cannot be mapped.
 */
#include "core/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace sk {

bool is_valid_utf8(std::string_view text) {
  int32_t i = 0;
  const auto n = static_cast<int32_t>(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // An invalid byte grows to three bytes, so the result can outgrow this estimate; the string then
  // reallocates.
  out.reserve(text.size() + 8);
  int32_t i = 0;
  const auto n = static_cast<int32_t>(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    // ICU's U8_NEXT skips exactly one maximal subpart of an ill-formed sequence.
    U8_NEXT(s, i, n, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.data() + start, static_cast<size_t>(i - start));
    }
  }
  return out;
}

std::string to_lower(std::string_view text) {
  if (text.empty() || !is_valid_utf8(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  u_strFromUTF8(nullptr, 0, &len16, text.data(), static_cast<int32_t>(text.size()), &status);
  // The sizing call has no buffer and so ends in an overflow status. ICU functions return at once
  // when given a failed status, so it is reset before the real call.
  status = U_ZERO_ERROR;
  std::vector<UChar> src(static_cast<size_t>(len16) + 1);
  u_strFromUTF8(src.data(), len16 + 1, nullptr, text.data(), static_cast<int32_t>(text.size()),
                &status);
  if (U_FAILURE(status)) return std::string(text);

  // The root locale gives the language-neutral full mapping, with the final-sigma context rule.
  std::vector<UChar> dst(static_cast<size_t>(len16) * 3 + 1);
  status = U_ZERO_ERROR;
  int32_t out16 = u_strToLower(dst.data(), static_cast<int32_t>(dst.size()), src.data(), len16,
                               "", &status);
  // On overflow out16 holds the length needed, so one retry with that size is enough.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    dst.resize(static_cast<size_t>(out16) + 1);
    status = U_ZERO_ERROR;
    out16 = u_strToLower(dst.data(), static_cast<int32_t>(dst.size()), src.data(), len16, "",
                         &status);
  }
  if (U_FAILURE(status)) return std::string(text);

  int32_t len8 = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &len8, dst.data(), out16, &status);
  std::string out(static_cast<size_t>(len8), '\0');
  status = U_ZERO_ERROR;
  // The extra unit of capacity is the string's own terminator slot, where ICU writes its zero.
  u_strToUTF8(out.data(), len8 + 1, nullptr, dst.data(), out16, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::string(text);
  return out;
}

std::string trim_white_space(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < n) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(s, next, n, c);
    // An ill-formed sequence ends the trimming and stays in the text.
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    begin = next;
  }
  int32_t end = n;
  // Stops at begin, so text of nothing but white space gives an empty string.
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(s, 0, prev, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    end = prev;
  }
  return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

}  // namespace sk
