/*
 * Checks the core text helpers against fixed UTF-8 bytes: lower-casing, trimming, the text for
 * system errors and the shape of new UUIDs.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>

#include "core/os_error.h"
#include "core/uuid.h"

namespace sk {
namespace {

TEST(ToLower, FullMappingWithFinalSigma) {
  // A \x escape takes in every hex digit that follows; R and r are none, so these literals need no
  // split after the escaped bytes.
  EXPECT_EQ(to_lower("\xC3\x84RGER"), "\xC3\xA4rger");             // ÄRGER
  EXPECT_EQ(to_lower("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");       // ΟΣ -> ος (final sigma)
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");                       // İ -> i + dot above
  EXPECT_EQ(to_lower(std::string("\xFF", 1)), std::string("\xFF", 1));  // not UTF-8: unchanged
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space(" \t\xE3\x80\x80word \xC2\xA0"), "word");  // ideographic, no-break
  EXPECT_EQ(trim_white_space("a b"), "a b");
  EXPECT_EQ(trim_white_space(" \n "), "");
}

TEST(OsErrorText, NamesTheSystemMessageAndCode) {
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(invalid_argument_text(), "Invalid argument (os error 22)");
}

TEST(Uuid, IsLowerCaseVersionFour) {
  std::string a = new_uuid_v4();
  ASSERT_EQ(a.size(), 36u);
  EXPECT_EQ(a[8], '-');
  EXPECT_EQ(a[14], '4');
  // The UUID variant sits in the top two bits of this digit as binary 10, which leaves 8, 9, a or
  // b.
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  for (char c : a) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  EXPECT_NE(a, new_uuid_v4());
}

}  // namespace
}  // namespace sk
