/*
 * Pins how the text a page sends is parsed into a kind, a name and arguments, and how answers are
 * wrapped as JSON for the way back.
 */
#include "shell/page_message.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(PageMessage, ReadsCommandsAndServicesWithTheirArguments) {
  auto m = parse_page_message(R"({"kind":"invoke","name":"site_delete","args":{"id":"a"}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->kind, PageMessage::Kind::Invoke);
  EXPECT_EQ(m->name, "site_delete");
  EXPECT_EQ(m->args, nlohmann::json({{"id", "a"}}));

  auto s = parse_page_message(R"({"kind":"service","name":"app:version"})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->kind, PageMessage::Kind::Service);
  EXPECT_EQ(s->args, nlohmann::json::object()) << "no arguments read as an empty object";
}

// A name of the wrong type counts as no name, and an args array is refused rather than read as
// empty.
TEST(PageMessage, RefusesWhatIsNoMessage) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[]", "Invalid message: not a JSON object"},
      {R"({"name":"x"})", "Invalid message: no kind"},
      {R"({"kind":"invoke","name":5})", "Invalid message: no name"},
      {R"({"kind":"eval","name":"x"})", "Invalid message: unknown kind"},
      {R"({"kind":"invoke","name":"x","args":[1]})", "Invalid message: args must be an object"},
  };
  for (const auto& c : cases) {
    auto m = parse_page_message(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_EQ(m.error(), c.error);
  }
  // Only the prefix is compared, because the rest is the JSON parser's own wording.
  EXPECT_EQ(parse_page_message("{").error().rfind("Invalid message: ", 0), 0u);
}

TEST(PageMessage, AnswersAreJsonEnvelopes) {
  // The value is already JSON text and is embedded as it stands, whereas an error is plain text
  // that gets quoted.
  EXPECT_EQ(answer_value("[1,{\"a\":null}]"), R"({"ok":true,"value":[1,{"a":null}]})");
  EXPECT_EQ(answer_error("Command x not found"), R"({"ok":false,"error":"Command x not found"})");
  // Byte 0xFF is U+00FF in Windows-1252, which is C3 BF in UTF-8, so the envelope stays parseable.
  auto bad = nlohmann::json::parse(answer_error("bad \xff byte"));
  EXPECT_EQ(bad["error"], "bad \xC3\xBF byte") << "bytes outside UTF-8 read as Windows-1252";
}

}  // namespace
}  // namespace sk
