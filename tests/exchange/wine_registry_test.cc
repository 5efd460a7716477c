// The registry over a Wine "user.reg": escapes, value types, continuation lines, lookups
// without regard to case and the enumeration order.
#include "exchange/wine_registry.h"

#include <gtest/gtest.h>

#include "exchange_files.h"

namespace sk {
namespace {

// Parses small registry texts and the user.reg fixture into a Registry, then looks up keys and
// values in it. Most checks go through text_of, which opens a key by its backslash-separated path
// from the root and reads one value as text. A missing key gives "<no key>", whereas a missing
// value gives an empty string, so the two can be told apart. Other tests look at the key tree
// itself, for the order of subkeys and for an empty root.
std::string text_of(const Registry& reg, const char* key, const char* value) {
  const RegistryKey* k = open_registry_key(reg.root(), key);
  return k ? registry_value_text(*k, value) : "<no key>";
}

TEST(WineRegistry, ReadsEscapesAndValueTypesAsText) {
  Registry reg = Registry::parse(
      "WINE REGISTRY Version 2\n"
      "[Software\\\\Test] 1734800000\n"
      "#time=1db53a1c2e4f6a0\n"
      "\"Quote\"=\"a\\\"b\\\\c\"\n"
      "\"Controls\"=\"x\\ty\\nz\"\n"
      "\"Hex\"=\"M\\xfcller \\x00e9t\\x00e9\"\n"
      "\"Octal\"=\"\\101\\0102\"\n"
      "\"Utf8\"=\"Grüße\"\n"
      "\"Padded\"=\"  text \\t\"\n"
      "\"Expand\"=str(2):\"%HOME%\\\\web\"\n"
      "\"Multi\"=str(7):\"one\\0two\\0\\0\"\n"
      "\"MultiHex\"=hex(7):61,00,00,00,62,00,\\\n"
      "  00,00,00,00\n"
      "\"Dword\"=dword:0000083a\r\n"
      "\"BigEndian\"=hex(5):00,00,01,00\n"
      "\"Binary\"=hex:01,02\n"
      "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n"
      "\"Lone\"=\"\\xd800x\"\n"
      "@=\"default\"\n");
  // "\0102" takes at most three octal digits, so it is a backspace followed by "2". The hex(7)
  // bytes are UTF-16 little-endian; their strings are joined by line breaks and the closing nulls
  // dropped. dword 0x83a is 2106, and hex(5) reads the high byte first, so 00,00,01,00 is 256.
  // Plain binary and hex(b) have no text form here and read as empty. A lone surrogate becomes
  // U+FFFD, and the empty name stands for the "@" value.
  const std::pair<const char*, const char*> cases[] = {
      {"Quote", "a\"b\\c"},
      {"Controls", "x\ty\nz"},
      {"Hex", "Müller été"},
      {"Octal", "A\b2"},
      {"Utf8", "Grüße"},
      {"Padded", "text"},
      {"Expand", "%HOME%\\web"},
      {"Multi", "one\ntwo"},
      {"MultiHex", "a\nb"},
      {"Dword", "2106"},
      {"BigEndian", "256"},
      {"Binary", ""},
      {"Qword", ""},
      {"Lone", "\xEF\xBF\xBDx"},
      {"", "default"},
      {"Missing", ""},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(text_of(reg, "Software\\Test", name), text) << name;
}

// The two headers differ only in case and must end up as one key holding both values.
TEST(WineRegistry, KeysAndValuesAreFoundWithoutRegardToCase) {
  Registry reg = Registry::parse(
      "[Software\\\\Adobe\\\\Common] 1\n\"A\"=\"1\"\n"
      "[software\\\\ADOBE\\\\common] 1\n\"b\"=\"2\"\n");
  EXPECT_EQ(text_of(reg, "SOFTWARE\\adobe\\Common", "a"), "1");
  EXPECT_EQ(text_of(reg, "Software\\Adobe\\Common", "B"), "2");
  EXPECT_EQ(text_of(reg, "Software\\Adobe\\Other", "a"), "<no key>");
}

// C has no header of its own and exists only as the parent of C\deeper, yet it must be listed. "_"
// is 0x5f, between "Z" and "a", so comparing in upper case would put it last.
TEST(WineRegistry, SubkeysComeInCaseInsensitiveOrderWithTheirWrittenNames) {
  Registry reg = Registry::parse(
      "[Sites\\\\b] 1\n[Sites\\\\A] 1\n[Sites\\\\C\\\\deeper] 1\n[Sites\\\\_x] 1\n");
  const RegistryKey* sites = open_registry_key(reg.root(), "sites");
  ASSERT_TRUE(sites);
  // Names compare in lower case, as Wine orders them: "_" comes before the letters.
  EXPECT_EQ(registry_subkey_names(*sites), (std::vector<std::string>{"_x", "A", "b", "C"}));
}

TEST(WineRegistry, UnreadableLinesArePassedOverAndAMissingFileIsEmpty) {
  Registry reg = Registry::parse(
      "\"Before\"=\"no key yet\"\n"
      "[Open\n"
      "[K] 1\n"
      "\"Unclosed=\"x\"\n"
      "\"NoValue\"\n"
      "\"Bad\"=hex:zz\n"
      "\"Good\"=\"yes\"\n");
  EXPECT_EQ(text_of(reg, "K", "Good"), "yes");
  EXPECT_EQ(text_of(reg, "K", "Bad"), "");
  EXPECT_TRUE(Registry::load("/nonexistent/user.reg").root().subkeys.empty());
}

// Each tail ends in a backslash with nothing after it to escape: in a key header, a value and a
// value name. Reading must stop at the end of the text, keep what came before and store nothing
// for the broken line.
TEST(WineRegistry, ABackslashAtTheVeryEndOfTheFileEndsTheLineUnread) {
  for (const char* tail : {"[Software\\Sites\\", "\"Last\"=\"x\\", "\"Name\\"}) {
    const std::string text = std::string("[K]\n\"Good\"=\"yes\"\n") + tail;
    Registry reg = Registry::parse(text);
    EXPECT_EQ(text_of(reg, "K", "Good"), "yes") << tail;
    EXPECT_EQ(text_of(reg, "K", "Last"), "") << tail;
  }
}

TEST(WineRegistry, FixtureNamesValuesWithABackslashInTheName) {
  Registry reg = Registry::load(test::exchange_data("user.reg"));
  const char* key = "Software\\Adobe\\Common\\12\\Sites\\-Site0";
  // Only the key is a path. The backslash in "SiteServer 0\Host" belongs to the value's name and
  // must not be taken for a subkey.
  EXPECT_EQ(text_of(reg, key, "SiteServer 0\\Host"), "ftp.shop.test:2121");
  EXPECT_EQ(text_of(reg, key, "SiteServer 0\\User"), "shop\"ftp");
  EXPECT_EQ(text_of(reg, key, "SiteServer 0\\PASV FTP"), "0");
  EXPECT_EQ(text_of(reg, key, "Local Directory"), "C:\\Sites\\Shop\\");
}

}  // namespace
}  // namespace sk
