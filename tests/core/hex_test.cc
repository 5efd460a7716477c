// Hexadecimal digits: which characters are digits, and how a byte is written.
#include "core/hex.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// The refused characters include the direct neighbours of the three digit ranges in ASCII: '/' and
// ':' around '0' to '9', '@' before 'A', 'G' after 'F', '`' before 'a' and 'g' after 'f'.
TEST(HexDigit, TakesBothCasesAndNothingAroundThem) {
  const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10},
                                        {'F', 15}, {'/', -1}, {':', -1}, {'@', -1}, {'G', -1},
                                        {'`', -1}, {'g', -1}, {' ', -1}, {'\0', -1}};
  for (auto [c, value] : cases) EXPECT_EQ(hex_digit_value(c), value) << int(c);
}

TEST(HexByte, IsTwoLowerCaseDigits) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0x00, "00"}, {0x0f, "0f"}, {0xa0, "a0"}, {0xab, "ab"}, {0xff, "ff"}};
  for (auto [byte, text] : cases) {
    // The leading "x" shows that the byte is appended and earlier text stays.
    std::string out = "x";
    append_hex_byte(out, byte);
    EXPECT_EQ(out, std::string("x") + text);
  }
}

}  // namespace
}  // namespace sk
