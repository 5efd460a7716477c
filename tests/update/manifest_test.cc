/*
 * Checks how a manifest body becomes a version and a url, or an error text with its position.
 * Accepted bodies are compared field by field, refused ones by their complete message, so a change
 * in wording or column counting fails here.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// Values are kept exactly as written: the version " 2 " keeps its blanks. In the array form the
// order decides, version first and url second.
TEST(ReadManifest, AcceptsObjectOrArrayAndIgnoresOtherKeys) {
  struct Case {
    const char* body;
    const char* version;
    const char* url;
  } cases[] = {
      {R"({"version":"0.1.9","url":"https://x/y"})", "0.1.9", "https://x/y"},
      {R"( {"url":"https://x/y","notes":{"a":[1]},"version":" 2 "} )", " 2 ", "https://x/y"},
      {"\n[\"1.0\",\"https://z\"]\t", "1.0", "https://z"},
  };
  for (const auto& c : cases) {
    auto m = read_manifest(c.body);
    ASSERT_TRUE(m) << c.body << ": " << m.error();
    EXPECT_EQ(m->version, c.version);
    EXPECT_EQ(m->url, c.url);
  }
}

// Columns count from 1 and point at the character where reading stopped. A missing field is
// noticed at the closing brace, column 19 of a 19-character body; a repeated key at its own
// closing quote, column 24. Empty input reports column 0.
TEST(ReadManifest, RefusalsCarryTheReadersTextAndPosition) {
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"version":"0.1.9"})", "Failed to read JSON: missing field `url` at line 1 column 19"},
      {R"({"url":"https://x"})",
       "Failed to read JSON: missing field `version` at line 1 column 19"},
      {R"({"version":"1","version":"2","url":"https://x"})",
       "Failed to read JSON: duplicate field `version` at line 1 column 24"},
      {R"({"version":1,"url":"https://x"})",
       "Failed to read JSON: invalid type: integer `1`, expected a string at line 1 column 12"},
      {"", "Failed to read JSON: EOF while parsing a value at line 1 column 0"},
      {R"({"version":"1","url":"https://x"} x)",
       "Failed to read JSON: trailing characters at line 1 column 35"},
      {R"(["1"])",
       "Failed to read JSON: invalid length 1, expected struct Manifest with 2 "
       "elements at line 1 column 5"},
      {"\"1.0\"",
       "Failed to read JSON: invalid type: string \"1.0\", expected struct Manifest at line 1 "
       "column 5"},
  };
  for (const auto& c : cases) {
    auto m = read_manifest(c.body);
    ASSERT_FALSE(m) << c.body;
    EXPECT_EQ(m.error(), c.error) << c.body;
  }
}

}  // namespace
}  // namespace sk
