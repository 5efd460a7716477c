// The limits, texts and failure folding of the credential store's three operations, against
// the in-memory store.
#include "secrets/credential_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/log_capture.h"
#include "secrets/memory_store.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

// `times` counts copies of `piece`, not bytes or UTF-16 units: `repeat("ä", 257)` is 514 bytes but
// 257 units.
std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kSiteId = "0f8b3c2e-4d5a-4e6f-8a7b-9c0d1e2f3a4b";
// The 2560 is reached at 1280 UTF-16 units of two bytes each, so the cases below pass at 1280
// units and fail at 1281.
const std::string kTooLongSecret =
    "Passwort speichern fehlgeschlagen: Attribute 'password encoded as UTF-16' is longer than "
    "platform limit of 2560 chars";
// A rejected key is reported with this bare text, while a rejected secret carries the "Passwort
// speichern fehlgeschlagen: " prefix. `kInvalid` therefore appears in both forms in the cases.
const std::string kTooLongKey = "Attribute 'user' is longer than platform limit of 513 chars";
const std::string kInvalid = "Invalid argument (os error 22)";

class CredentialStoreTest : public ::testing::Test {
 protected:
  // Has to stay declared before `store_`: members are initialised in declaration order, and the
  // store is built from this object. The tests keep their own handle to it, to switch failures on
  // and off and to read the call count while the store is in use.
  std::shared_ptr<MemoryStoreControl> control_ = std::make_shared<MemoryStoreControl>();
  std::shared_ptr<CredentialStore> store_ = make_memory_store(control_);

  // The error of store_password, or "" when it succeeded.
  std::string Store(const std::string& key, const std::string& secret) {
    Status st = store_password(*store_, key, secret);
    return st.ok() ? "" : st.error();
  }
  std::optional<std::string> Read(const std::string& key) { return read_password(*store_, key); }
};

struct StoreCase {
  const char* why;
  std::string key;
  std::string secret;
  std::string error;  // "" when the secret is stored
  // Whether the call count of the store must grow. False means the checks turned the input away
  // before any call.
  bool reaches_store;
};

// Keys are limited by UTF-8 bytes and secrets by UTF-16 units, so the same character weighs
// differently: 1280 "€" are 3840 bytes yet fit as a secret, while 257 "ä" are 514 bytes and fail
// as a key. Strings holding NUL are built with an explicit length, because the plain `const char*`
// constructor would stop at the NUL.
TEST_F(CredentialStoreTest, StoreChecksLimitsBeforeTheStore) {
  const std::vector<StoreCase> cases = {
      {"a site id", kSiteId, "geheim", "", true},
      {"a login key", kSiteId + ":" + kSiteId, "geheim", "", true},
      {"an empty secret", kSiteId, "", "", true},
      {"a key of 513 bytes", std::string(513, 'k'), "x", "", true},
      {"a key of 514 bytes", std::string(514, 'k'), "x", kTooLongKey, false},
      {"keys are measured in UTF-8 bytes", repeat("ä", 257), "x", kTooLongKey, false},
      {"a key holding NUL", std::string("site\0id", 7), "x", kInvalid, false},
      {"a key that is not UTF-8", "site\xff", "x", kInvalid, false},
      {"1280 ASCII units", kSiteId, std::string(1280, 'a'), "", true},
      {"1281 ASCII units", kSiteId, std::string(1281, 'a'), kTooLongSecret, false},
      {"two-byte characters are one unit each", kSiteId, repeat("ä", 1280), "", true},
      {"three-byte characters are one unit each", kSiteId, repeat("€", 1280), "", true},
      {"640 surrogate pairs are 1280 units", kSiteId, repeat("😀", 640), "", true},
      {"one unit past 640 pairs", kSiteId, repeat("😀", 640) + "a", kTooLongSecret, false},
      {"a secret holding NUL", kSiteId, std::string("pa\0ss", 5),
       "Passwort speichern fehlgeschlagen: " + kInvalid, false},
      {"a secret that is not UTF-8", kSiteId, "pa\xc3",
       "Passwort speichern fehlgeschlagen: " + kInvalid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The count runs on across the rows, so only the difference belongs to this one. It is
    // compared before the read below, which therefore cannot pass for a write that reached the
    // store.
    const int calls_before = control_->calls;
    EXPECT_EQ(Store(c.key, c.secret), c.error);
    EXPECT_EQ(control_->calls > calls_before, c.reaches_store);
    if (c.error.empty()) {
      EXPECT_EQ(Read(c.key), c.secret);
    }
  }
}

TEST_F(CredentialStoreTest, StoreFailuresCarryThePrefixAndTheStoreText) {
  control_->fail_writes = true;
  EXPECT_EQ(Store(kSiteId, "geheim"),
            "Passwort speichern fehlgeschlagen: Platform secure storage failure: "
            "Write refused by the store");
  // Cleared first, so that the second error can come only from the unreachable store.
  control_->fail_writes = false;
  control_->unreachable = true;
  EXPECT_EQ(Store(kSiteId, "geheim"),
            "Passwort speichern fehlgeschlagen: Couldn't access platform secure storage: "
            "The name org.freedesktop.secrets was not provided by any .service files");
}

TEST_F(CredentialStoreTest, FailedWriteKeepsTheEarlierSecret) {
  ASSERT_EQ(Store(kSiteId, "alt"), "");
  control_->fail_writes = true;
  EXPECT_NE(Store(kSiteId, "neu"), "");
  // `fail_writes` is still set here: it makes writes fail but leaves reads working, which is what
  // lets the old value be checked.
  EXPECT_EQ(Read(kSiteId), "alt");
}

TEST_F(CredentialStoreTest, SecondStoreReplacesTheFirst) {
  ASSERT_EQ(Store(kSiteId, "erstes"), "");
  ASSERT_EQ(Store(kSiteId, "zweites"), "");
  EXPECT_EQ(Read(kSiteId), "zweites");
}

// `read_password` gives the same empty answer for both situations; the store's own `read` keeps
// them apart through `kind`, with the reason in `error`.
TEST_F(CredentialStoreTest, ReadFoldsMissingAndUnreachableIntoNone) {
  EXPECT_EQ(Read(kSiteId), std::nullopt);
  EXPECT_EQ(store_->read(kSiteId).kind, SecretLookup::Kind::Missing);

  ASSERT_EQ(Store(kSiteId, "geheim"), "");
  control_->unreachable = true;
  EXPECT_EQ(Read(kSiteId), std::nullopt);
  SecretLookup lookup = store_->read(kSiteId);
  EXPECT_EQ(lookup.kind, SecretLookup::Kind::Unavailable);
  EXPECT_EQ(lookup.error,
            "Couldn't access platform secure storage: "
            "The name org.freedesktop.secrets was not provided by any .service files");
}

// Where a secret is needed, a keyring that cannot be read is an error in its own words, told
// apart from an entry that does not exist.
TEST_F(CredentialStoreTest, ReadSecretTellsAnUnreadableKeyringFromAMissingEntry) {
  struct Row {
    const char* what;
    const char* stored;  // null: no entry
    bool unreachable, locked;
    std::optional<std::string> secret;
    const char* error;  // null: no error
  };
  // A locked collection is an error only if the entry exists: asking for an absent key gives "no
  // secret" whether the collection is locked or not.
  const Row rows[] = {
      {"no entry", nullptr, false, false, std::nullopt, nullptr},
      {"an entry", "geheim", false, false, "geheim", nullptr},
      {"locked collection", "geheim", false, true, std::nullopt, "Schlüsselbund gesperrt"},
      {"no entry in a locked collection", nullptr, false, true, std::nullopt, nullptr},
      {"no Secret Service", "geheim", true, false, std::nullopt,
       "Schlüsselbund nicht erreichbar: The name org.freedesktop.secrets was not provided by any "
       ".service files"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The switches outlast a row, so they are cleared before the entry is removed and stored
    // again, and the row's own failures are set only once the entry is in place. Set earlier,
    // `unreachable` would make the preparation fail instead of the read under test.
    control_->unreachable = control_->locked = false;
    ASSERT_TRUE(store_->remove(kSiteId).ok());
    if (row.stored) ASSERT_EQ(Store(kSiteId, row.stored), "");
    control_->unreachable = row.unreachable;
    control_->locked = row.locked;
    auto got = read_secret(*store_, kSiteId);
    if (row.error) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error(), row.error);
    } else {
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, row.secret);
    }
  }
}

TEST_F(CredentialStoreTest, ReadAndDeleteOfAnInvalidKeyNeverReachTheStore) {
  for (const std::string& key : {std::string(514, 'k'), std::string("a\0b", 3)}) {
    EXPECT_EQ(Read(key), std::nullopt);
    delete_secret(*store_, key);
  }
  // Counts over both keys and both operations, so a single call from either a read or a delete
  // would show.
  EXPECT_EQ(control_->calls, 0);
}

TEST_F(CredentialStoreTest, FailuresNoCallerSeesLeaveOneLineInTheDiagnosticLog) {
  // A failed delete is logged with the store's own text, a failed read with the wording of
  // `read_secret`; hence two expected strings for one cause.
  const std::string unreachable =
      "Couldn't access platform secure storage: The name org.freedesktop.secrets was not "
      "provided by any .service files";
  const std::string unread =
      "Schlüsselbund nicht erreichbar: The name org.freedesktop.secrets was not provided by any "
      ".service files";
  struct Row {
    const char* what;
    std::function<void()> step;
    std::vector<std::string> logged;
  };
  const Row rows[] = {
      {"read, store unreachable",
       [&] {
         control_->unreachable = true;
         EXPECT_EQ(Read(kSiteId), std::nullopt);
       },
       {"keyring entry " + kSiteId + " not read: " + unread}},
      {"read of a secret that is not text",
       [&] {
         // Written straight to the store, since `store_password` refuses a NUL. Length 7 is the
         // six letters plus the NUL.
         ASSERT_TRUE(store_->write(kSiteId, std::string("geheim\0", 7)).ok());
         EXPECT_EQ(Read(kSiteId), std::nullopt);
       },
       {"keyring entry " + kSiteId +
        " not read: Platform secure storage failure: the stored secret is not UTF-8 text"}},
      {"delete, store unreachable",
       [&] {
         control_->unreachable = true;
         delete_secret(*store_, kSiteId);
       },
       {"keyring entry " + kSiteId + " not removed: " + unreachable}},
      {"read of a missing entry is no failure",
       [&] { EXPECT_EQ(Read(kSiteId), std::nullopt); },
       {}},
  };
  test::MessagesDebugSetting on("stagekeeper");
  for (const Row& row : rows) {
    // An unreachable store left by the row before would make the removal fail. Removing an entry
    // that does not exist counts as success, as in the first row.
    control_->unreachable = false;
    ASSERT_TRUE(store_->remove(kSiteId).ok());
    // Starts after the cleanup, so only what `step` logs is compared.
    test::LogCapture capture;
    row.step();
    EXPECT_EQ(capture.messages(), row.logged) << row.what;
    // Searches the whole capture, not just the expected messages, for the secret's text.
    EXPECT_EQ(capture.everything().find("geheim"), std::string::npos) << row.what;
  }
}

TEST_F(CredentialStoreTest, DeleteRemovesOnlyItsOwnEntry) {
  // The login key begins with the complete site key, so a removal that matched by prefix would
  // take both entries.
  const std::string login_key = kSiteId + ":" + kSiteId;
  ASSERT_EQ(Store(kSiteId, "site"), "");
  ASSERT_EQ(Store(login_key, "login"), "");
  delete_secret(*store_, kSiteId);
  EXPECT_EQ(Read(kSiteId), std::nullopt);
  EXPECT_EQ(Read(login_key), "login");
  delete_secret(*store_, kSiteId);  // already gone: nothing happens
  control_->unreachable = true;
  delete_secret(*store_, login_key);  // the failure is swallowed
}

TEST_F(CredentialStoreTest, ReadRefusesAStoredSecretThatIsNotText) {
  // A backend written to directly, past the checks of store_password.
  ASSERT_TRUE(store_->write(kSiteId, std::string("a\0b", 3)).ok());
  EXPECT_EQ(Read(kSiteId), std::nullopt);
}

TEST(OpenCredentialTest, TargetIsTheKeyAFullStopAndTheServiceName) {
  auto entry = open_credential(kSiteId);
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->target, kSiteId + ".tw-stagekeeper");
  // 36 characters of site id, one full stop and 14 of service name.
  EXPECT_EQ(entry->target.size(), 51u);
  EXPECT_EQ(entry->key, kSiteId);
  EXPECT_EQ(entry->alias, "");
}

TEST(MemoryStoreTest, ConcurrentWritersOfDifferentKeysDoNotInterfere) {
  auto store = make_memory_store();
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads still run;
    // `store` outlives them all, as they are joined below.
    writers.emplace_back([&store, t] {
      for (int i = 0; i < 50; ++i) {
        // The thread number keeps the keys apart, as in "3:17", giving 400 distinct entries. Write
        // results are dropped here; a lost or mixed-up write shows in the comparison after the
        // join.
        const std::string key = std::to_string(t) + ":" + std::to_string(i);
        (void)store_password(*store, key, "secret-" + key);
      }
    });
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 50; ++i) {
      const std::string key = std::to_string(t) + ":" + std::to_string(i);
      EXPECT_EQ(read_password(*store, key), "secret-" + key);
    }
  }
}

TEST(WipeSecretTest, ZeroesTheWholeBufferAndEmptiesTheText) {
  std::string secret(100, 'x');
  secret.resize(10);  // the bytes past size() still hold the old secret
  // Taken before the wipe, together with the capacity, so that the same memory can be examined
  // afterwards.
  const char* buffer = secret.data();
  const size_t capacity = secret.capacity();
  wipe_secret(secret);
  EXPECT_TRUE(secret.empty());
  // An unchanged address shows that the text was emptied in place. Had the string moved to another
  // buffer, the loop below would no longer be looking at its memory.
  EXPECT_EQ(secret.data(), buffer);
  // Runs to the capacity, not the size: after the resize, a wipe of only the ten visible
  // characters would leave most of the "x" bytes behind.
  for (size_t i = 0; i < capacity; ++i) ASSERT_EQ(buffer[i], '\0') << "byte " << i;
}

}  // namespace
}  // namespace sk
