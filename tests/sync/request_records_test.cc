// Reading the records of job requests (SyncDelete, CopyItem) with the JSON reader's texts.
#include "sync/request_records.h"

#include <gtest/gtest.h>

#include <string>

namespace sk {
namespace {

// Turns the list into one line of text so that a case can be compared in one step. Text that is
// not JSON answers with "parse: " in front, which keeps it apart from the faults of the record
// reader.
std::string ReadDeletes(const std::string& json) {
  auto value = parse_json(json);
  if (!value) return "parse: " + value.error();
  auto r = read_from_value(*value, read_sync_deletes);
  if (!r) return r.error();
  std::string out;
  for (const SyncDelete& d : *r) {
    // The side is printed as it was sent and again as local() understands it. Only the exact text
    // "local" means the local side: "Local" gives "a|Local|keep|remote;".
    out += d.rel + "|" + d.side + "|" + (d.forget ? "forget" : "keep") + "|" +
           (d.local() ? "local" : "remote") + ";";
  }
  return out;
}

std::string ReadItems(const std::string& json) {
  auto value = parse_json(json);
  if (!value) return "parse: " + value.error();
  auto r = read_from_value(*value, read_copy_items);
  if (!r) return r.error();
  std::string out;
  // A folder is marked by a slash after its path, so "docs" with isDir true reads "docs/;".
  for (const CopyItem& i : *r) out += i.rel + (i.isDir ? "/;" : ";");
  return out;
}

TEST(SyncDeleteReader, ObjectAndArrayFormsAndWhichSideTheyDelete) {
  struct Case {
    const char* json;
    const char* want;
  };
  // null reads as an empty list here, and unknown keys such as "extra" are ignored. The array form
  // takes its values in the order rel, side, forget.
  const Case cases[] = {
      {"null", ""},
      {"[]", ""},
      {R"([{"rel":"a","side":"local","forget":true,"extra":1}])", "a|local|forget|local;"},
      {R"([{"rel":"a","side":"Local","forget":false}])", "a|Local|keep|remote;"},
      {R"([["b","remote",false]])", "b|remote|keep|remote;"},
      // A path that is not UTF-8 comes in its interface form and is read as its bytes.
      {"[[\"J\uEFE4nner/caf\uEFE9\",\"remote\",false]]", "J\xe4nner/caf\xe9|remote|keep|remote;"},
      // A second spelling of the bytes of "\xc3\xa9" (that is, "\u00e9") is no path.
      {"[[\"caf\uEFC3\uEFA9\",\"remote\",false]]", "Invalid argument (os error 22)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDeletes(c.json), c.want) << c.json;
}

TEST(CopyItemReader, APathOutsideUtf8IsReadAsItsBytes) {
  // U+EFFC stands for the single byte FC, which lets valid JSON carry a name that is not UTF-8. In
  // the expected text, \xfc ends where it should only because "l" is not a hexadecimal digit.
  EXPECT_EQ(ReadItems("[{\"rel\":\"M\uEFFCller\",\"isDir\":true}]"), "M\xfcller/;");
}

TEST(SyncDeleteReader, FaultsAnswerTheReadersStandardTexts) {
  struct Case {
    const char* json;
    const char* want;
  };
  // When several fields are missing, the first in the order rel, side, forget is named: an object
  // with only "side" reports `rel`. Arrays need exactly three values, and too few and too many
  // have different texts.
  const Case cases[] = {
      {R"({"rel":"a"})", "invalid type: map, expected a sequence"},
      {R"("x")", "invalid type: string \"x\", expected a sequence"},
      {"[5]", "invalid type: integer `5`, expected struct SyncDelete"},
      {R"([{"side":"local"}])", "missing field `rel`"},
      {R"([{"rel":"a","forget":true}])", "missing field `side`"},
      {R"([{"rel":"a","side":"local"}])", "missing field `forget`"},
      {R"([{"rel":1,"side":"local","forget":true}])",
       "invalid type: integer `1`, expected a string"},
      {R"([{"rel":"a","side":"local","forget":"yes"}])",
       "invalid type: string \"yes\", expected a boolean"},
      {R"([["a","local"]])", "invalid length 2, expected struct SyncDelete with 3 elements"},
      {R"([["a","local",true,1]])", "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDeletes(c.json), c.want) << c.json;
}

TEST(CopyItemReader, NeedsBothKeysInEitherForm) {
  EXPECT_EQ(ReadItems(R"([{"rel":"docs","isDir":true},["a.txt",false]])"), "docs/;a.txt;");
  EXPECT_EQ(ReadItems(R"([{"rel":"docs"}])"), "missing field `isDir`");
  EXPECT_EQ(ReadItems(R"([{"isDir":true}])"), "missing field `rel`");
  EXPECT_EQ(ReadItems(R"([["a.txt"]])"),
            "invalid length 1, expected struct CopyItem with 2 elements");
  EXPECT_EQ(ReadItems(R"(["a.txt"])"), "invalid type: string \"a.txt\", expected struct CopyItem");
  // Unlike the list of deletes, a list of copy items may not be null.
  EXPECT_EQ(ReadItems("null"), "invalid type: null, expected a sequence");
}

}  // namespace
}  // namespace sk
