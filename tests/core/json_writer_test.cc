/*
 * Checks the writer's output byte for byte: string escaping, then the pretty and compact layouts.
 * The calls chain, and commas, line breaks and indentation come from the writer, not the caller.
 */
#include "core/json_writer.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

TEST(JsonString, EscapesOnlyWhatJsonNeeds) {
  EXPECT_EQ(json_string("a\"b\\c/d"), R"("a\"b\\c/d")");
  EXPECT_EQ(json_string("\b\t\n\f\r"), R"("\b\t\n\f\r")");
  EXPECT_EQ(json_string(std::string("\x01\x1f", 2)), R"("\u0001\u001f")");
  EXPECT_EQ(json_string("\xC3\xA4"), "\"\xC3\xA4\"");
}

TEST(JsonString, BytesOutsideUtf8AreWrittenAsTheyReadInWindows1252) {
  // A text that merely shows a name (an error, a label) stays JSON; ä here is valid UTF-8.
  EXPECT_EQ(json_string("550 caf\xe9.html \x80 \xC3\xA4"),
            "\"550 caf\xC3\xA9.html \xE2\x82\xAC \xC3\xA4\"");
}

TEST(JsonWriter, PrettyLayoutIndentsByTwoAndKeepsEmptyArraysOnTheKeyLine) {
  JsonWriter w(true);
  w.begin_array().begin_object().member("a", "x").member("list", std::vector<std::string>{});
  w.member("one", std::vector<std::string>{"p"}).end_object().end_array();
  EXPECT_EQ(w.text(),
            "[\n  {\n    \"a\": \"x\",\n    \"list\": [],\n    \"one\": [\n      \"p\"\n    ]\n"
            "  }\n]");
}

TEST(JsonWriter, CompactHasNoWhiteSpace) {
  JsonWriter w;
  // uint64_t{5} settles which type of member is written. Null has no C++ value to pass, so its key
  // and value are written by separate calls.
  w.begin_object().member("n", uint64_t{5}).member("b", false).key("z").null().end_object();
  EXPECT_EQ(w.text(), R"({"n":5,"b":false,"z":null})");
}

}  // namespace
}  // namespace sk
