/*
 * Pins how version text turns into three numbers and how those triples are ordered. Unreadable
 * pieces become 0 instead of raising an error, so callers get a comparable triple for each text
 * listed here.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// The suffix is cut before the text is split at dots, so "1.2.3-rc.4+b" leaves "1.2.3". A bad
// piece zeroes only itself: "V1.2.3" gives 0, 2, 3. A number beyond 64 bits also becomes 0, not
// the maximum.
TEST(ParseVersion, ReadsLenientlyAndNeverFails) {
  struct Case {
    const char* text;
    VersionTriple want;
    const char* why;
  } cases[] = {
      {"0.1.8", {0, 1, 8}, "plain"},
      {"v1.2.3-beta", {1, 2, 3}, "prefix and pre-release suffix"},
      {"vv1.2.3", {1, 2, 3}, "a run of small v is removed whole"},
      {"V1.2.3", {0, 2, 3}, "a capital V stays and spoils the first piece"},
      {" \u00a01.2.3\u3000\n", {1, 2, 3}, "Unicode white space at both ends"},
      {"1.2", {1, 2, 0}, "missing piece"},
      {"1.x.3", {1, 0, 3}, "piece with a letter"},
      {"1..3", {1, 0, 3}, "empty piece"},
      {"1.2.3.4", {1, 2, 3}, "pieces after the third ignored"},
      {"1.2+build", {1, 2, 0}, "build suffix"},
      {"1.2.3-rc.4+b", {1, 2, 3}, "cut at the first - or +"},
      {"01.02.03", {1, 2, 3}, "leading zeros"},
      {"", {0, 0, 0}, "empty text"},
      {"18446744073709551615.1.1", {UINT64_MAX, 1, 1}, "largest 64-bit number"},
      {"18446744073709551616.1.1", {0, 1, 1}, "beyond 64 bits"},
      {"+1.2.3", {0, 0, 0}, "nothing before the +"},
      {"1. 2.3", {1, 0, 3}, "inner blank is not a digit"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << c.why;
}

TEST(ParseVersion, ComparesNumberByNumberMajorFirst) {
  EXPECT_GT(parse_version("0.1.9"), parse_version("0.1.8"));
  // Comparing as text would put "0.1.10" before "0.1.9".
  EXPECT_GT(parse_version("0.1.10"), parse_version("0.1.9"));
  EXPECT_GT(parse_version("0.2"), parse_version("0.1.8"));
  EXPECT_GT(parse_version("1.0.0"), parse_version("0.99.99"));
  // A pre-release ranks equal to its release, since the suffix is dropped.
  EXPECT_EQ(parse_version("v0.1.8"), parse_version("0.1.8-beta"));
  EXPECT_LT(parse_version("0.1.7"), parse_version("0.1.8"));
}

}  // namespace
}  // namespace sk
