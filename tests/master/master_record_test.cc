// The master record: its compact JSON, the strict reader, and how the store's entry decides
// whether a master password is configured.
#include "master/master_record.h"

#include <gtest/gtest.h>

#include "secrets/memory_store.h"

namespace sk {
namespace {

// Follows the master record from its text to the store. The first tests check stored_json and
// read_stored on strings alone: what is written, which deviations the reader accepts, and which
// texts or hash costs it refuses. The MasterEntry tests then put such texts into an in-memory
// store and check how load_master, require_master and save_stored treat them. The distinction that
// matters throughout is between a text that is no record, which means no master password is
// configured, and a store that cannot be read, which is an error.
TEST(MasterRecord, WritesCompactJsonInKeyOrder) {
  Stored record{"$argon2id$x", "mä@example.org", std::nullopt};
  EXPECT_EQ(stored_json(record), R"({"hash":"$argon2id$x","email":"mä@example.org","reset":null})");
  // 255 is the highest number of tries the reader accepts, and a negative expiry is legal, so both
  // must survive the round trip below.
  record.reset = Reset{"$argon2id$y", -5, 255};
  EXPECT_EQ(stored_json(record),
            R"({"hash":"$argon2id$x","email":"mä@example.org","reset":{"hash":"$argon2id$y",)"
            R"("expires":-5,"tries":255}})");
  // Quote, backslash and newline all need escaping in JSON; unescaped, the entry could not be read
  // back and would count as not configured.
  record.email = "a\"b\\c\n";
  auto back = read_stored(stored_json(record));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->email, "a\"b\\c\n");
  EXPECT_EQ(back->reset->expires, -5);
  EXPECT_EQ(back->reset->tries, 255);
}

TEST(MasterRecord, ReaderIsLenientAboutOrderSpacingAndOtherKeys) {
  // The keys are out of order, both objects carry an unknown key, and white space surrounds
  // everything. The expiry is the largest signed 64-bit number, which a detour through a double
  // would change.
  auto r = read_stored(
      " { \"reset\" : { \"tries\": 3, \"extra\": [1, {}], \"expires\": 9223372036854775807,"
      " \"hash\": \"h2\" }, \"email\": \"e@x.de\",\n \"note\": null, \"hash\": \"h1\" } \n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->hash, "h1");
  EXPECT_EQ(r->email, "e@x.de");
  ASSERT_TRUE(r->reset);
  EXPECT_EQ(r->reset->hash, "h2");
  EXPECT_EQ(r->reset->expires, INT64_MAX);
  EXPECT_EQ(r->reset->tries, 3);

  // A missing reset key means the same as null, unlike a missing hash or email.
  auto without_reset = read_stored(R"({"hash":"h","email":"e"})");
  ASSERT_TRUE(without_reset) << without_reset.error();
  EXPECT_FALSE(without_reset->reset);
  // The lower end of the range, whose digits without the sign would already overflow int64_t.
  auto lowest = read_stored(
      R"({"hash":"h","email":"e","reset":{"hash":"c","expires":-9223372036854775808,"tries":0}})");
  ASSERT_TRUE(lowest) << lowest.error();
  EXPECT_EQ(lowest->reset->expires, INT64_MIN);
}

TEST(MasterRecord, UnreadableTexts) {
  // Nearly every case starts from a text that reads well, such as {"hash":"h","email":"e"}, and
  // breaks a single rule. A repeated key is refused even when both values agree, and numbers fail
  // one step past their range: 256 for tries, 9223372036854775808 for expires.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty object", "{}"},
      {"not JSON", "geheim"},
      {"empty text", ""},
      {"an array", R"(["h","e",null])"},
      {"hash missing", R"({"email":"e","reset":null})"},
      {"email missing", R"({"hash":"h"})"},
      {"hash twice", R"({"hash":"h","email":"e","hash":"h"})"},
      {"reset twice", R"({"hash":"h","email":"e","reset":null,"reset":null})"},
      {"hash not a string", R"({"hash":1,"email":"e"})"},
      {"email null", R"({"hash":"h","email":null})"},
      {"reset a string", R"({"hash":"h","email":"e","reset":"x"})"},
      {"reset without tries", R"({"hash":"h","email":"e","reset":{"hash":"c","expires":1}})"},
      {"reset without expires", R"({"hash":"h","email":"e","reset":{"hash":"c","tries":1}})"},
      {"reset without hash", R"({"hash":"h","email":"e","reset":{"expires":1,"tries":1}})"},
      {"tries twice",
       R"({"hash":"h","email":"e","reset":{"hash":"c","expires":1,"tries":1,"tries":1}})"},
      {"tries 256", R"({"hash":"h","email":"e","reset":{"hash":"c","expires":1,"tries":256}})"},
      {"tries negative", R"({"hash":"h","email":"e","reset":{"hash":"c","expires":1,"tries":-1}})"},
      {"tries a fraction",
       R"({"hash":"h","email":"e","reset":{"hash":"c","expires":1,"tries":1.5}})"},
      {"expires beyond 64 bits",
       R"({"hash":"h","email":"e","reset":{"hash":"c","expires":9223372036854775808,"tries":1}})"},
      {"expires a string",
       R"({"hash":"h","email":"e","reset":{"hash":"c","expires":"1","tries":1}})"},
      {"text after the object", R"({"hash":"h","email":"e"} x)"},
      {"a second object", R"({"hash":"h","email":"e"}{})"},
      {"unterminated", R"({"hash":"h","email":"e")"},
  };
  for (const auto& [why, text] : cases) {
    EXPECT_FALSE(read_stored(text)) << why << ": " << text;
  }
}

// A PHC string with the given costs and a valid salt and hash.
std::string hash_with(const std::string& costs) {
  // The costs go in as text, so a case can name values that hash_secret would not produce.
  return "$argon2id$v=19$" + costs + "$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA";
}

TEST(MasterRecord, HashCostsBeyondTheBoundsMakeItUnreadable) {
  // An empty reset_hash writes "reset":null; any other text becomes the hash of a pending reset
  // with valid other fields.
  const auto record = [](const std::string& hash, const std::string& reset_hash) {
    std::string text = R"({"hash":")" + hash + R"(","email":"e@x.de","reset":)";
    if (reset_hash.empty()) return text + "null}";
    return text + R"({"hash":")" + reset_hash + R"(","expires":1,"tries":0}})";
  };
  // Costs within the bounds, so that in the reset cases only the reset's hash can decide.
  const std::string ok = hash_with("m=19456,t=2,p=1");
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // The bounds are inclusive: m=1048576, t=16 and p=16 still read, while 1048577, 17 and 17 do
  // not. They apply to the reset's hash as well, since a code is verified against it. Text that is
  // no PHC string passes, as it names no costs.
  const std::vector<Case> cases = {
      {"the highest costs", record(hash_with("m=1048576,t=16,p=16"), ""), true},
      {"memory beyond", record(hash_with("m=1048577,t=2,p=1"), ""), false},
      {"passes beyond", record(hash_with("m=19456,t=17,p=1"), ""), false},
      {"passes without end", record(hash_with("m=19456,t=4294967295,p=1"), ""), false},
      {"lanes beyond", record(hash_with("m=65536,t=2,p=17"), ""), false},
      {"the reset's hash beyond", record(ok, hash_with("m=19456,t=17,p=1")), false},
      {"the reset's hash within", record(ok, hash_with("m=1048576,t=16,p=16")), true},
      {"no PHC string costs nothing", record("kein PHC", "auch keiner"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(read_stored(c.text).ok(), c.readable) << c.name;
}

// Works on the store directly, without commands or a window. `control` is declared before `store`,
// which is built from it.
class MasterEntry : public ::testing::Test {
 protected:
  MasterEntry()
      : control(std::make_shared<MemoryStoreControl>()), store(make_memory_store(control)) {}
  std::shared_ptr<MemoryStoreControl> control;
  std::shared_ptr<CredentialStore> store;
};

TEST_F(MasterEntry, ConfiguredOnlyWhenTheEntryReadsAsARecord) {
  // The result itself succeeds and holds an empty optional: the store was read and had no entry.
  EXPECT_EQ(load_master(*store).value(), std::nullopt);
  // The last text is a good record but for its reset, which lacks hash and expires; a damaged
  // reset makes the whole record unreadable.
  for (const char* text : {"{}", "kein JSON", R"({"hash":"h","email":"e","reset":{"tries":0}})"}) {
    ASSERT_TRUE(store->write(kMasterKey, text));
    EXPECT_EQ(load_master(*store).value(), std::nullopt) << text;
  }
  // The hash need not be a PHC string, and the extra key is ignored. Such an entry counts as
  // configured, so a set-up will not replace it.
  ASSERT_TRUE(store->write(kMasterKey, R"({"hash":"kein PHC","email":"e@x.de","x":1})"));
  auto found = load_master(*store);
  // Two levels to check: the read succeeded, and it found a record.
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->hash, "kein PHC");
}

// A keyring that cannot be read says nothing about the record: an error, never "none".
TEST_F(MasterEntry, AnUnreadableKeyringIsAnErrorNotAMissingRecord) {
  // A valid record is in place, so an answer of "none" would be wrong and could lead to a second
  // set-up over it.
  ASSERT_TRUE(store->write(kMasterKey, R"({"hash":"h","email":"e@x.de","reset":null})"));
  control->unreachable = true;
  auto found = load_master(*store);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(),
            std::string(kKeyringUnreachablePrefix) + std::string(kMemoryStoreUnreachableDetail));
  // The text passed in is for a missing record; it must not cover up the store's own error.
  EXPECT_EQ(require_master(*store, "none").error(), found.error());
}

TEST_F(MasterEntry, SavingReplacesTheEntryAndReportsTheStoresRefusal) {
  Stored record{"h1", "a@b.de", Reset{"c", 100, 2}};
  ASSERT_TRUE(save_stored(*store, record));
  EXPECT_EQ(store->read(kMasterKey).secret,
            R"({"hash":"h1","email":"a@b.de","reset":{"hash":"c","expires":100,"tries":2}})");
  // From here on writes fail while reads still work, so the last check can look at what remained.
  control->fail_writes = true;
  Status refused = save_stored(*store, Stored{"h2", "a@b.de", std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Passwort speichern fehlgeschlagen: " +
                                 store_failure_text(kMemoryStoreWriteFailureDetail));
  // The refused save left the earlier record whole, with "h1" and not "h2".
  EXPECT_EQ(require_master(*store, "none")->hash, "h1");
}

}  // namespace
}  // namespace sk
