/*
 * Checks that encoding and decoding undo each other, and that the decoder accepts a single
 * spelling for given bytes.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(Base64, EncodesWithPadding) {
  // The last case gives its length because of the NUL byte; its bits also reach both + and /.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xfb\xff\x00", 3), "+/8A"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
}

TEST(Base64, DecoderRefusesEverythingButCanonicalText) {
  // "Zh==" carries the same byte as "Zg==" but has leftover bits set, so accepting it would allow
  // two spellings.
  const std::pair<const char*, const char*> cases[] = {
      {"Zg=", "padding missing one ="},
      {"Zg", "no padding"},
      {"Zh==", "trailing bits not zero"},
      {"Zm9=", "trailing bits not zero with one ="},
      {"Zg==Zg==", "padding inside the text"},
      {"Z===", "three padding characters"},
      {"Zm 9v", "white space"},
      {"Zm9v\n", "line break"},
      {"Zm9-", "URL-safe alphabet"},
      {"====", "padding only"},
  };
  for (const auto& [text, why] : cases) EXPECT_FALSE(base64_decode(text)) << why;
}

}  // namespace
}  // namespace sk
