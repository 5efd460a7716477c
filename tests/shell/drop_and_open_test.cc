/*
 * Checks how dropped file lists become paths and page events, and which addresses may be handed to
 * the desktop to open.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/drag_drop.h"
#include "shell/opener.h"

namespace sk {
namespace {

TEST(DroppedFiles, UriListGivesTheLocalPathsOnly) {
  // The comment line, the web address and the blank line yield nothing; %20 becomes a space and
  // %C3%BC the two UTF-8 bytes of "ü".
  std::string list =
      "# dropped from the file manager\r\n"
      "file:///home/u/My%20Site/index.html\r\n"
      "https://example.invalid/page\r\n"
      "file:///tmp/%C3%BCber\r\n"
      "\r\n";
  EXPECT_EQ(paths_from_uri_list(list),
            (std::vector<std::string>{"/home/u/My Site/index.html", "/tmp/über"}));
  EXPECT_TRUE(paths_from_uri_list("").empty());
}

TEST(DroppedFiles, EventPayloadCarriesTypePathsAndPosition) {
  // The lone byte 0xE9 comes out as U+EFE9, that is 0xEF00 plus the byte. Both sides are parsed,
  // so key order and spacing do not matter.
  auto payload =
      nlohmann::json::parse(drag_event_payload("drop", {"/a", "/b/caf\xe9.html"}, 12, 34));
  // A path that is not UTF-8 goes in its interface form, which drop_paths takes back.
  EXPECT_EQ(payload,
            nlohmann::json::parse("{\"type\":\"drop\",\"paths\":[\"/a\",\"/b/caf\uEFE9.html\"],"
                                  "\"position\":{\"x\":12,\"y\":34}}"));
}

TEST(OpenUrl, OnlyWebMailAndPhoneAddressesMayBeOpened) {
  // The scheme matches in either case, but http without its two slashes is refused, while mailto
  // and tel need none.
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.invalid/", true},
      {"HTTP://example.invalid/", true},
      {"mailto:someone@example.invalid", true},
      {"tel:+49301234", true},
      {"http:example.invalid", false},
      {"file:///etc/passwd", false},
      {"ftp://example.invalid/", false},
      {"javascript:alert(1)", false},
      {"/relative/link", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.allowed) << c.url;
  EXPECT_EQ(open_url("file:///etc/passwd").error(), "Not allowed to open file:///etc/passwd");
}

}  // namespace
}  // namespace sk
