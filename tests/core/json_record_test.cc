/*
 * Reads and writes structs through tables that tie JSON keys to members. A table's rules decide
 * whether an array is accepted besides an object, what a missing field is called and how repeated
 * unknown keys are treated. The tests turn a record into one line of text, so a single comparison
 * covers either the values or the error. Later tests nest tables inside one another and take a
 * record through writing and reading again.
 */
#include "core/json_record.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// The defaults matter to the tests: port=21 in an outcome shows that an absent key left the member
// alone.
struct Sample {
  std::string name;
  uint16_t port = 21;
  bool secure = false;
  std::optional<int64_t> when;
  std::vector<std::string> tags;
};

// Built once and handed out by reference. The order of the entries is part of the format: the
// array form assigns values by it and the writer emits keys in it, so moving an entry changes
// both. Only "name" must be present, and it comes first, so an array may stop after one value.
const JsonRecord<Sample>& sample_record() {
  static const JsonRecord<Sample> table{JsonRecordRules::object_or_array("struct Sample"),
                                        {
                                            {"name", &Sample::name, JsonNeed::Required},
                                            {"port", &Sample::port},
                                            {"secure", &Sample::secure},
                                            {"when", &Sample::when},
                                            {"tags", &Sample::tags},
                                        }};
  return table;
}

// An empty `when` shows as "none", which keeps it apart from 0, and a ";" follows each tag, so an
// empty list differs from a list with one empty tag.
std::string describe(const Sample& s) {
  std::string out = "name=" + s.name + " port=" + std::to_string(s.port) +
                    " secure=" + (s.secure ? "true" : "false") +
                    " when=" + (s.when ? std::to_string(*s.when) : "none") + " tags=";
  for (const auto& t : s.tags) out += t + ";";
  return out;
}

// Reads one record from `text` and answers either its description by `show` or the first error.
template <class Rec>
std::string read_text(std::string_view text, const JsonRecord<Rec>& table,
                      std::string (*show)(const Rec&)) {
  JsonTextSource src(text);
  auto r = read_record(src, table);
  if (!r) return r.error();
  // read_record stops where the record ends; finish() is what refuses anything after it. Without
  // this call, {"name":"a"} x would pass as a good record.
  if (auto end = src.finish(); !end) return end.error();
  return show(*r);
}

std::string read_sample(std::string_view text) {
  return read_text(text, sample_record(), describe);
}

// Columns show when a problem is noticed. In {"name":"a","name":"b"} the second key closes at
// column 18, so the repeat is reported before its value is read. A missing field can only be known
// at the closing brace, which is column 10 of {"port":1}.
TEST(JsonRecord, ObjectFormFromText) {
  struct Case {
    const char* text;
    const char* outcome;
    const char* why;
  } cases[] = {
      {R"({"name":"a"})", "name=a port=21 secure=false when=none tags=",
       "absent optional fields keep the record's own defaults"},
      {R"({"tags":["x","y"],"secure":true,"name":"b","port":990,"when":-5})",
       "name=b port=990 secure=true when=-5 tags=x;y;", "keys in any order"},
      {R"({"name":"a","extra":{"deep":[1,{"x":null}]},"n2":3})",
       "name=a port=21 secure=false when=none tags=", "unknown keys are skipped with their values"},
      {R"({"name":"a","when":null})",
       "name=a port=21 secure=false when=none tags=", "null for a field that may be null"},
      {R"({"port":1})", "missing field `name` at line 1 column 10",
       "a required field, reported at the end of the object"},
      {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18",
       "a field given twice, reported after its second key"},
      {R"({"name":"a","port":"x"})", "invalid type: string \"x\", expected u16 at line 1 column 22",
       "the field's reader names its type"},
      {R"({"name":"a","port":70000})",
       "invalid value: integer `70000`, expected u16 at line 1 column 24", "beyond the width"},
      {R"({"name":"a","when":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 22",
       "a nullable field refuses other types with its inner reader's text"},
      {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12",
       "null where the field cannot be null"},
      {R"("a")", "invalid type: string \"a\", expected struct Sample at line 1 column 3",
       "neither object nor array"},
      {R"({"name":"a"} x)", "trailing characters at line 1 column 14",
       "the record ends where its object does"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_sample(c.text), c.outcome) << c.why;
}

// Values are matched to fields by position, so one can be left out only at the end. The "5
// elements" in the length error is the number of table entries, not the number required. A sixth
// value is refused where it starts, at column 21.
TEST(JsonRecord, ArrayFormFollowsFieldOrder) {
  struct Case {
    const char* text;
    const char* outcome;
    const char* why;
  } cases[] = {
      {R"(["a",22])", "name=a port=22 secure=false when=none tags=",
       "the values after the last required one may be left out"},
      {R"(["a",22,true,7,["t"]])", "name=a port=22 secure=true when=7 tags=t;", "every field"},
      {"[]", "invalid length 0, expected struct Sample with 5 elements at line 1 column 2",
       "a required field left out"},
      {R"(["a",1,true,null,[],0])", "trailing characters at line 1 column 21",
       "more values than fields"},
      {R"([22])", "invalid type: integer `22`, expected a string at line 1 column 3",
       "each position has its field's reader"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_sample(c.text), c.outcome) << c.why;
}

// The same table reads a parsed value. The texts match those from text without the position,
// except for surplus values: here the error gives the array's full length, 6, instead of speaking
// of trailing characters.
TEST(JsonRecord, ParsedValuesGiveTheTextsWithoutPositions) {
  struct Case {
    const char* json;
    const char* outcome;
  } cases[] = {
      {R"({"port":1})", "missing field `name`"},
      {R"({"name":"a","port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"([])", "invalid length 0, expected struct Sample with 5 elements"},
      {R"(["a",1,true,null,[],0])", "invalid length 6, expected fewer elements in array"},
      {R"({"name":"a","port":8021})", "name=a port=8021 secure=false when=none tags="},
  };
  for (const auto& c : cases) {
    auto value = parse_json(c.json);
    ASSERT_TRUE(value.ok()) << value.error();
    // read_from_value takes a reader whose only argument is the source, so the lambda supplies the
    // table.
    auto r =
        read_from_value(*value, [](JsonSource& src) { return read_record(src, sample_record()); });
    EXPECT_EQ(r ? describe(*r) : r.error(), c.outcome) << c.json;
  }
}

struct Plain {
  std::string hash;
  std::vector<std::string> seen;  // filled by a setter, so a failure leaves what came before
};

std::string describe_plain(const Plain& p) {
  std::string out = "hash=" + p.hash + " seen=";
  for (const auto& s : p.seen) out += s + ";";
  return out;
}

// Appends straight to the record's own list instead of to a temporary one, which is why elements
// read before a failure remain.
Status read_seen(JsonSource& src, Plain& p) {
  return read_list_into(src, p.seen, read_string);
}

// The writing half of a setter field. The table can't derive it from a member pointer, so it is
// given beside read_seen and has to produce what that function accepts.
void write_seen(JsonWriter& out, const Plain& p) {
  write_json_value(out, p.seen);
}

// Two tables over the same fields differ only in their rules. The custom text for a missing field
// replaces the whole message, position included. Refusing repeated unknown keys applies to keys
// the table doesn't list; the lenient table skips both. An array is refused at column 0, before
// any of it is consumed.
TEST(JsonRecord, RulesOfAPlainObject) {
  static const JsonRecord<Plain> strict{JsonRecordRules::object("a map")
                                            .with_missing_text("missing field of the record")
                                            .refusing_repeated_unknown_keys(),
                                        {
                                            {"hash", &Plain::hash, JsonNeed::Required},
                                            {"seen", read_seen, write_seen},
                                        }};
  static const JsonRecord<Plain> lenient{JsonRecordRules::object("a map"),
                                         {
                                             {"hash", &Plain::hash, JsonNeed::Required},
                                             {"seen", read_seen, write_seen},
                                         }};
  struct Case {
    const JsonRecord<Plain>* table;
    const char* text;
    const char* outcome;
    const char* why;
  } cases[] = {
      {&strict, R"({"seen":[]})", "missing field of the record", "the record's own text"},
      {&strict, R"(["h"])", "invalid type: sequence, expected a map at line 1 column 0",
       "no array form"},
      {&strict, R"({"hash":"h","x":1,"x":2})", "duplicate field `x` at line 1 column 21",
       "an unknown key given twice"},
      {&lenient, R"({"hash":"h","x":1,"x":2})",
       "hash=h seen=", "an unknown key given twice is skipped both times"},
      {&lenient, R"({"hash":"h","seen":["a","b"]})", "hash=h seen=a;b;", "a setter field"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_text(c.text, *c.table, describe_plain), c.outcome) << c.why;
}

// read_record_into fills a record that the caller owns, so the part read before the error can
// still be inspected. read_record answers a record or an error, and would leave nothing to look
// at.
TEST(JsonRecord, FailureKeepsWhatWasReadSoFar) {
  static const JsonRecord<Plain> table{JsonRecordRules::object("a map"),
                                       {{"hash", &Plain::hash}, {"seen", read_seen, write_seen}}};
  // The list fails at its third element, column 29, after "hash" and two elements were stored.
  JsonTextSource src(R"({"hash":"h","seen":["a","b",3]})");
  Plain p;
  Status st = read_record_into(src, table, p);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "invalid type: integer `3`, expected a string at line 1 column 29");
  EXPECT_EQ(describe_plain(p), "hash=h seen=a;b;");
}

// One member for each way of nesting: a plain record, a list of records and a record that may be
// null.
struct Nest {
  std::string rel;
  Sample one;
  std::vector<Plain> many;
  std::optional<Plain> maybe;
};

// Unlike the tables in the rules test, this one requires no field.
const JsonRecord<Plain>& plain_record() {
  static const JsonRecord<Plain> table{JsonRecordRules::object("a map"),
                                       {{"hash", &Plain::hash}, {"seen", read_seen, write_seen}}};
  return table;
}

// Nested members name the table that reads and writes them. `rel` is marked kJsonName, so it takes
// the interface form of file names instead of ordinary string treatment.
const JsonRecord<Nest>& nest_record() {
  static const JsonRecord<Nest> table{JsonRecordRules::object("struct Nest"),
                                      {
                                          {"rel", &Nest::rel, kJsonName},
                                          {"one", &Nest::one, sample_record()},
                                          {"many", &Nest::many, plain_record()},
                                          {"maybe", &Nest::maybe, plain_record()},
                                      }};
  return table;
}

TEST(JsonRecord, WritesEveryKeyInTableOrderAndReadsItBack) {
  // Byte E9 in `rel` must come out as U+EFE9. Port 65535 is the largest that fits, and `maybe`
  // stays empty so that its key is still written, as null.
  Nest n;
  n.rel = "caf\xe9/\"x\"";
  n.one = Sample{"a\n", 65535, true, -7, {"t", "u"}};
  n.many = {Plain{"h1", {"s"}}, Plain{"h2", {}}};
  const std::string text = record_text(nest_record(), n);
  EXPECT_EQ(text,
            "{\"rel\":\"caf\uEFE9/\\\"x\\\"\",\"one\":{\"name\":\"a\\n\",\"port\":65535,"
            "\"secure\":true,\"when\":-7,\"tags\":[\"t\",\"u\"]},\"many\":[{\"hash\":\"h1\","
            "\"seen\":[\"s\"]},{\"hash\":\"h2\",\"seen\":[]}],\"maybe\":null}");
  // Swaps which optional members are set before the round trip: `when` now travels as null and
  // `maybe` as an object, so between them the two texts cover both states of each.
  n.one.when.reset();
  n.maybe = Plain{"m", {}};
  EXPECT_EQ(record_text(plain_record(), *n.maybe, /*pretty=*/true),
            "{\n  \"hash\": \"m\",\n  \"seen\": []\n}");
  const std::string again = record_text(nest_record(), n);
  JsonTextSource src(again);
  auto back = read_record(src, nest_record());
  ASSERT_TRUE(back.ok()) << back.error();
  // Equality here means that U+EFE9 turned back into the single byte E9.
  EXPECT_EQ(back->rel, n.rel);
  EXPECT_EQ(describe(back->one), describe(n.one));
  // The size is asserted, not just expected, because the next line indexes the list; the same
  // holds for `maybe` before it is dereferenced.
  ASSERT_EQ(back->many.size(), 2u);
  EXPECT_EQ(describe_plain(back->many[0]), "hash=h1 seen=s;");
  ASSERT_TRUE(back->maybe);
  EXPECT_EQ(describe_plain(*back->maybe), "hash=m seen=");
}

}  // namespace
}  // namespace sk
