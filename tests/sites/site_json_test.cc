/*
 * Pins the JSON form of a site record in both directions. One reader, read_site, runs over two
 * kinds of source: a value that was parsed beforehand, and the text itself. The error helpers
 * below pick the source, and their results differ in that only errors from text carry a line and
 * column. The writer tests fix the key order and the escapes, and the last test joins both halves
 * by reading back what was written.
 */
#include "sites/site_json.h"

#include <gtest/gtest.h>

#include "core/json_reader.h"
#include "every_field_site.h"

namespace sk {
namespace {

// Parses the whole text first and reads the site from the finished value, so the messages have no
// position. A successful read gives "ok", which makes an unexpected success show up as a plain
// text mismatch.
std::string value_error(const char* json) {
  auto v = parse_json(json);
  EXPECT_TRUE(v.ok()) << json;
  auto r = read_from_value(*v, read_site);
  return r ? std::string("ok") : r.error();
}

// Reads the site straight from the text, with no value built in between, so repeated keys are
// still seen and errors can name the place.
std::string text_error(const char* json) {
  JsonTextSource src(json);
  auto r = read_site(src);
  return r ? std::string("ok") : r.error();
}

TEST(ReadSiteFromValue, FieldErrorsNameWhatWasFoundAndExpected) {
  // The limits are those of the integer widths: 70000 is above 65535 and 256 above 255. A whole
  // number written as 21.0 is still refused, and null does not stand for a missing key. The last
  // two rows use the array form: the first fails at once because position one is the id, a string;
  // the second has the right type in all 16 positions, so only its 17th element is at fault.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"port":21.0})", "invalid type: floating point `21.0`, expected u16"},
      {R"({"port":"21"})", "invalid type: string \"21\", expected u16"},
      {R"({"connections":256})", "invalid value: integer `256`, expected u8"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"passive":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"exclude":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"exclude":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"logins":[{"hasPassword":"y"}]})", "invalid type: string \"y\", expected a boolean"},
      {R"(null)", "invalid type: null, expected struct Site"},
      {R"({"logins":[5]})", "invalid type: integer `5`, expected struct Login"},
      // Keys are examined in byte order, so "connections" is reported before "port".
      {R"({"port":70000,"connections":-3})", "invalid value: integer `-3`, expected u8"},
      {R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17])",
       "invalid type: integer `1`, expected a string"},
      {R"(["a","b","c","d",1,"f","g",true,[],"j",false,false,"m",[],0,"p","q"])",
       "invalid length 17, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error(c.json), c.error) << c.json;
}

TEST(ReadSiteFromValue, MissingAndUnknownKeysAreTolerated) {
  // Keys are case-sensitive, so "Port" is an unknown key and its 21 must not reach the port. The
  // values 65535 and 255 are the largest that the two number fields take.
  auto v = parse_json(R"({"Port":21,"extra":{"deep":[{"x":[1,2,{}]}]},"connections":255,
                          "port":65535})");
  ASSERT_TRUE(v.ok());
  auto site = read_from_value(*v, read_site);
  ASSERT_TRUE(site.ok()) << site.error();
  EXPECT_EQ(site->port, 65535);
  EXPECT_EQ(site->connections, 255);
  // Comparing against a default record with two changes shows that the unknown keys left the other
  // fields alone.
  Site expected;
  expected.port = 65535;
  expected.connections = 255;
  EXPECT_EQ(*site, expected);
}

// An array shorter than the record is accepted: positions that are not there keep their defaults,
// here port 0.
TEST(ReadSiteFromValue, ArrayFormReadsByPosition) {
  auto v = parse_json(R"(["id-1","Name"])");
  ASSERT_TRUE(v.ok());
  auto site = read_from_value(*v, read_site);
  ASSERT_TRUE(site.ok()) << site.error();
  EXPECT_EQ(site->id, "id-1");
  EXPECT_EQ(site->name, "Name");
  EXPECT_EQ(site->port, 0);
}

TEST(ReadSiteFromText, TextErrorsCarryThePosition) {
  // The column is that of the last character read: column 14 is the closing quote of the second
  // "id", and in the next check column 15 is the last digit of 70000.
  EXPECT_EQ(text_error(R"({"id":"a","id":"b"})"), "duplicate field `id` at line 1 column 14");
  EXPECT_EQ(text_error("{\n  \"port\": 70000\n}"),
            "invalid value: integer `70000`, expected u16 at line 2 column 15");
  // A repeated unknown key is skipped each time.
  EXPECT_EQ(text_error(R"({"x":1,"x":2})"), "ok");
}

TEST(WriteSite, DefaultSiteHasAllKeysInOrder) {
  // Empty and zero fields are written too, so the text has all 16 keys whatever the site holds.
  EXPECT_EQ(json_text(Site{}, write_site),
            R"({"id":"","name":"","localPath":"","host":"","port":0,"user":"","remotePath":"",)"
            R"("passive":false,"exclude":[],"webUrl":"","uploadOnSave":false,"hasPassword":false,)"
            R"("source":"","logins":[],"connections":0,"group":""})");
}

TEST(WriteSite, EveryFieldIsWrittenInDeclarationOrder) {
  EXPECT_EQ(json_text(test::every_field_site(), write_site),
            R"({"id":"id-1","name":"café \"A\\B\"","localPath":"/srv/www/\u0001\b\f\n\r\t",)"
            R"("host":"ftp.example.test","port":65535,"user":"ü/u","remotePath":"/htdocs",)"
            R"("passive":true,"exclude":["*.log","cache/"],"webUrl":"https://example.test/",)"
            R"("uploadOnSave":true,"hasPassword":true,"source":"dreamweaver","logins":[)"
            R"({"id":"l1","label":"Admin","url":"https://example.test/admin","user":"root",)"
            R"("note":"nü","hasPassword":true},)"
            R"({"id":"l2","label":"","url":"","user":"","note":"","hasPassword":false}],)"
            R"("connections":255,"group":"Kunden"})");
}

// The record holds valid UTF-8 only, because a stray byte is written as a different character and
// could not be expected back unchanged.
TEST(WriteSite, RoundTripsThroughBothReaders) {
  Site s;
  s.id = "x";
  s.name = "Ärger \"quoted\"\n";
  s.port = 2121;
  s.passive = true;
  s.exclude = {".log", "cache"};
  s.logins = {Login{"l1", "Admin", "https://x/admin", "root", "note", true}};
  s.connections = 7;
  s.group = "Kunden";
  const std::string text = json_text(s, write_site);
  JsonTextSource src(text);
  auto from_text = read_site(src);
  ASSERT_TRUE(from_text.ok()) << from_text.error();
  EXPECT_EQ(*from_text, s);
  auto v = parse_json(text);
  ASSERT_TRUE(v.ok());
  auto from_value = read_from_value(*v, read_site);
  ASSERT_TRUE(from_value.ok());
  EXPECT_EQ(*from_value, s);
}

}  // namespace
}  // namespace sk
