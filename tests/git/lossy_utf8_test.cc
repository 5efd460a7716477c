#include <gtest/gtest.h>

#include <string>

#include "core/unicode.h"

namespace sk {
namespace {

constexpr const char* kR = "\xEF\xBF\xBD";  // U+FFFD

struct LossyCase {
  const char* why;
  std::string in;
  std::string out;
};

TEST(LossyUtf8, EachMaximalInvalidSubsequenceBecomesOneReplacementCharacter) {
  const std::string r = kR;
  const LossyCase cases[] = {
      {"valid text stays as it is", "Grüße €", "Grüße €"},
      {"a lone Latin-1 byte", "caf\xE9.txt", "caf" + r + ".txt"},
      {"a truncated four-byte sequence is one subpart", "a\xF0\x9F\x98z", "a" + r + "z"},
      {"a truncated three-byte sequence before ASCII",
       "\xE2\x82"
       "A",
       r + "A"},
      {"C0 never starts a sequence, so each byte counts", "\xC0\xAF", r + r},
      {"a surrogate is three subparts", "\xED\xA0\x80", r + r + r},
      {"a lone continuation byte", "\x80x", r + "x"},
      {"bytes that never occur", "\xFE\xFF", r + r},
      {"invalid at the very end", "ok\xC3", "ok" + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.out) << c.why;
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.in))) << c.why;
  }
}

}  // namespace
}  // namespace sk
