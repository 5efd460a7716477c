/*
 * Checks the form in which file names, which are arbitrary bytes, travel inside JSON. A byte that
 * isn't part of valid UTF-8 becomes the character 0xEF00 plus the byte, so E9 becomes U+EFE9. Each
 * name has exactly one form: the tests go both ways, then make sure that a second spelling is
 * refused. The last test covers text meant only for reading, which can't be turned back.
 */
#include "core/name_bytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sk {
namespace {

struct FormCase {
  const char* why;
  std::string bytes;
  std::string form;
};

// GoogleTest finds this function by the parameter's type and prints the reason for a failing case
// instead of the struct's raw contents.
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.why;
}

class NameForm : public ::testing::TestWithParam<FormCase> {};

// Checking both directions matters: two names sharing one form would pass the first line alone,
// but not the second.
TEST_P(NameForm, BytesTravelAsTheirOneFormAndComeBackExactly) {
  const FormCase& c = GetParam();
  EXPECT_EQ(name_to_json(c.bytes), c.form);
  EXPECT_EQ(name_from_json(c.form), std::optional<std::string>(c.bytes));
}

// The bytes EE BF A9 are valid UTF-8 for U+EFE9, the form of the lone byte E9. Left as they are,
// both names would share one form, so the three bytes are escaped instead. U+EF7F lies just below
// the range and needs none of this. Cases are named by index because test names can't hold the
// spaces in `why`.
INSTANTIATE_TEST_SUITE_P(
    Table, NameForm,
    ::testing::Values(FormCase{"ASCII is untouched", "docs/index.html", "docs/index.html"},
                      FormCase{"valid UTF-8 is untouched", "M\xc3\xbcller/caf\xc3\xa9.txt",
                               "M\xc3\xbcller/caf\xc3\xa9.txt"},
                      FormCase{"the empty path", "", ""},
                      FormCase{"a Latin-1 byte", "caf\xe9.html", "caf\uEFE9.html"},
                      FormCase{"Latin-1 in a folder and a file", "J\xe4nner/M\xfcller.txt",
                               "J\uEFE4nner/M\uEFFCller.txt"},
                      FormCase{"a lone continuation byte", "a\x80z", "a\uEF80z"},
                      FormCase{"a truncated sequence: each byte", "\xe2\x82", "\uEFE2\uEF82"},
                      FormCase{"an overlong slash stays two bytes, never a '/'", "\xc0\xaf",
                               "\uEFC0\uEFAF"},
                      FormCase{"an encoded surrogate", "\xed\xa0\x80", "\uEFED\uEFA0\uEF80"},
                      FormCase{"the last byte value", "\xff", "\uEFFF"},
                      FormCase{"a name holding an escape character has its bytes escaped",
                               "\xee\xbf\xa9", "\uEFEE\uEFBF\uEFA9"},
                      FormCase{"the character just below the escapes is untouched", "\xee\xbd\xbf",
                               "\xee\xbd\xbf"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct RefusedCase {
  const char* why;
  std::string text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.why;
}

class NameFormRefused : public ::testing::TestWithParam<RefusedCase> {};

// U+EFC3 U+EFA9 would give the bytes C3 A9, but that name's form is the plain character é.
// Accepting both would let two texts mean one file.
TEST_P(NameFormRefused, ASecondSpellingIsNoName) {
  EXPECT_EQ(name_from_json(GetParam().text), std::nullopt) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameFormRefused,
    ::testing::Values(RefusedCase{"escapes that spell UTF-8 of an ordinary character",
                                  "caf\uEFC3\uEFA9"},
                      RefusedCase{"escapes that spell a valid two-byte name", "\uEFC3\uEFA9"},
                      RefusedCase{"text that is not UTF-8 itself", "caf\xe9"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(NameForm, NoEscapeProducesASeparatorADotOrNul) {
  // A page may send any escape: each stands for one byte of 0x80..0xFF, its own.
  for (unsigned c = 0xEF80; c <= 0xEFFF; ++c) {
    // Encodes c as three bytes of UTF-8: 0xEFAF gives EE BE AF.
    const std::string escape{static_cast<char>(0xE0 | (c >> 12)),
                             static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                             static_cast<char>(0x80 | (c & 0x3F))};
    // 0xEFAF comes back as byte AF, not as 2F, the slash. Subtracting 0xEF00 leaves 0x80 to 0xFF,
    // above all of ASCII.
    EXPECT_EQ(name_from_json("../" + escape),
              "../" + std::string(1, static_cast<char>(c - 0xEF00)));
  }
}

// One way only: byte E9 and the pair C3 A9 both read as é, so the result must not be used to find
// a file. 0x81 has no character in Windows-1252 and becomes U+0081.
TEST(ReadableText, BytesOutsideUtf8ReadAsWindows1252) {
  EXPECT_EQ(readable_text("caf\xe9 \x80 \x81 M\xc3\xbcller"),
            "caf\xc3\xa9 \xe2\x82\xac \xc2\x81 M\xc3\xbcller");
}

}  // namespace
}  // namespace sk
