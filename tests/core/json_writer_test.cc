/*
 * Checks the exact text of escaped strings and of the writer's two layouts, built by chained
 * calls.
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

TEST(JsonWriter, PrettyLayoutIndentsByTwoAndKeepsEmptyArraysOnTheKeyLine) {
  JsonWriter w(true);
  // Each begin needs its matching end, since that call writes the closing bracket at the outer
  // indent.
  w.begin_array().begin_object().member("a", "x").member("list", std::vector<std::string>{});
  w.member("one", std::vector<std::string>{"p"}).end_object().end_array();
  EXPECT_EQ(w.text(),
            "[\n  {\n    \"a\": \"x\",\n    \"list\": [],\n    \"one\": [\n      \"p\"\n    ]\n"
            "  }\n]");
}

TEST(JsonWriter, CompactHasNoWhiteSpace) {
  JsonWriter w;
  w.begin_object().member("n", uint64_t{5}).member("b", false).key("z").null().end_object();
  EXPECT_EQ(w.text(), R"({"n":5,"b":false,"z":null})");
}

}  // namespace
}  // namespace sk
