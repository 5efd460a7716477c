/*
 * Parses JSON text and checks the parsed types, the exact error texts and the typed readers built
 * on top. The same readers run over two kinds of source: text, where errors end in a line and
 * column, and an already parsed value, where they have none. The texts are compared whole, so a
 * change of wording or of the column count fails here.
 */
#include "core/json_reader.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// Folds both outcomes into one string: the error's text, or "ok" when the parse succeeds. Tests
// that only need a refusal compare against "ok".
std::string parse_error(std::string_view text) {
  auto r = parse_json(text);
  return r ? std::string("ok") : r.error();
}

// Type follows the spelling, not the value: 21 is an integer and 21.0 a float. Integers outside 64
// bits become floats instead of failing, and -0 does too, since an integer zero has no sign to
// keep.
TEST(ParseJson, NumbersAreClassifiedAsWritten) {
  struct Case {
    const char* text;
    nlohmann::json::value_t type;
    const char* why;
  } cases[] = {
      {"21", nlohmann::json::value_t::number_unsigned, "digits alone"},
      {"-1", nlohmann::json::value_t::number_integer, "leading minus"},
      {"21.0", nlohmann::json::value_t::number_float, "a fraction, even when whole"},
      {"2e1", nlohmann::json::value_t::number_float, "an exponent"},
      {"-0", nlohmann::json::value_t::number_float, "negative zero"},
      {"18446744073709551616", nlohmann::json::value_t::number_float, "beyond 64 bits"},
      {"18446744073709551615", nlohmann::json::value_t::number_unsigned, "the largest u64"},
      {"-9223372036854775808", nlohmann::json::value_t::number_integer, "the smallest i64"},
      {"-9223372036854775809", nlohmann::json::value_t::number_float, "below i64"},
  };
  for (const auto& c : cases) {
    auto r = parse_json(c.text);
    ASSERT_TRUE(r.ok()) << c.why << ": " << r.error();
    EXPECT_EQ(r->type(), c.type) << c.why;
  }
}

// Columns count from 1 and name the character at which reading stopped: in "[1,]" that is the
// bracket, column 4. When the input ends too early it is the last character read, so the empty
// text gives column 0. A line break starts the count again.
TEST(ParseJson, SyntaxErrorsCarryLineAndColumn) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[\n  nul]", "expected ident at line 2 column 6"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(ParseJson, StringsDecodeEscapesAndSurrogatePairs) {
  // The pair d83d de00 joins to U+1F600, four bytes in UTF-8. Decoding the halves one by one would
  // give two encoded surrogates, which are not valid UTF-8.
  auto r = parse_json(R"(["a\"b\\\/\n\u00e4\ud83d\ude00"])");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)[0].get<std::string>(), "a\"b\\/\n\xC3\xA4\xF0\x9F\x98\x80");
  // Half a pair has no character to stand for, and a raw control byte must be written as an escape
  // in JSON, so both are refused.
  EXPECT_NE(parse_error(R"(["\ud83d"])"), "ok");
  EXPECT_NE(parse_error("[\"a\x01\"]"), "ok");
}

// The limit lies somewhere from 100 to 199 levels. The refused text is well formed, so depth alone
// is the reason; find() is used because other text may surround the message.
TEST(ParseJson, NestingBeyondTheLimitIsRefused) {
  std::string deep(200, '[');
  deep += std::string(200, ']');
  EXPECT_NE(parse_error(deep).find("recursion limit exceeded"), std::string::npos);
  std::string fine(100, '[');
  fine += std::string(100, ']');
  EXPECT_EQ(parse_error(fine), "ok");
}

// These descriptions go into the readers' error texts. Floats keep a ".0" so that they can't be
// mistaken for integers, large ones are written out without an exponent, and strings are quoted
// and escaped again.
TEST(DescribeValue, NamesWhatWasFound) {
  struct Case {
    const char* json;
    const char* description;
  } cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"70000", "integer `70000`"},
      {"-1", "integer `-1`"},
      {"21.0", "floating point `21.0`"},
      {"-0", "floating point `-0.0`"},
      {"1.5", "floating point `1.5`"},
      {"1e21", "floating point `1000000000000000000000.0`"},
      {R"("a\"b")", R"(string "a\"b")"},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto v = parse_json(c.json);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(describe_value(*v), c.description) << c.json;
  }
}

TEST(TypedReaders, RangeAndTypeErrorsFromText) {
  // A number of the right kind but too large is an invalid value; a string holding digits is an
  // invalid type and isn't converted. The column is that of the value's last character: 70000 ends
  // at column 5.
  JsonTextSource big("70000");
  EXPECT_EQ(read_unsigned(big, 65535, "u16").error(),
            "invalid value: integer `70000`, expected u16 at line 1 column 5");
  JsonTextSource text("\"21\"");
  EXPECT_EQ(read_unsigned(text, 65535, "u16").error(),
            "invalid type: string \"21\", expected u16 at line 1 column 4");
  JsonTextSource list("[\"a\", 2]");
  EXPECT_EQ(read_string_list(list).error(),
            "invalid type: integer `2`, expected a string at line 1 column 7");
}

TEST(TypedReaders, ValueSourceHasNoPosition) {
  auto v = parse_json("[-1, 1.5, null]");
  ASSERT_TRUE(v.ok());
  // A negative integer is an invalid value for u64, while 1.5 is an invalid type.
  EXPECT_EQ(read_from_value((*v)[0], read_u64).error(),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(read_from_value((*v)[1], read_u64).error(),
            "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(read_from_value((*v)[2], read_string).error(), "invalid type: null, expected a string");
}

}  // namespace
}  // namespace sk
