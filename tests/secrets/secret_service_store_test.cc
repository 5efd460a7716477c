// The Secret Service store against a real gnome-keyring: the private one that
// scripts/with-keyring.sh starts (scripts/test runs every suite inside it).
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/uuid.h"
#include "fixtures/own_keyring.h"
#include "fixtures/private_keyring.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The standard output of a shell command; the command must bound its own run time.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// Talks to the private keyring only: outside scripts/with-keyring.sh the tests would write
// into the user's own keyring, so they skip there, and fail under CI, where the keyring must
// be present.
class SecretServiceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_REQUIRE_PRIVATE_KEYRING();
    store_ = make_secret_service_store();
  }

  void TearDown() override {
    if (!store_) return;
    for (const auto& key : keys_) delete_secret(*store_, key);
  }

  // A fresh key shaped like a site id; tests run in parallel against one keyring.
  std::string NewKey() { return keys_.emplace_back(new_uuid_v4()); }

  std::string Store(const std::string& key, const std::string& secret) {
    Status st = store_password(*store_, key, secret);
    return st.ok() ? "" : st.error();
  }
  std::optional<std::string> Read(const std::string& key) { return read_password(*store_, key); }

  std::shared_ptr<CredentialStore> store_;
  std::vector<std::string> keys_;
};

TEST_F(SecretServiceStoreTest, StoresReadsReplacesAndDeletes) {
  const std::string key = NewKey();
  ASSERT_EQ(Store(key, "erstes Passwort"), "");
  EXPECT_EQ(Read(key), "erstes Passwort");
  ASSERT_EQ(Store(key, "zweites Passwort"), "");
  EXPECT_EQ(Read(key), "zweites Passwort");
  delete_secret(*store_, key);
  EXPECT_EQ(Read(key), std::nullopt);
  EXPECT_EQ(store_->read(key).kind, SecretLookup::Kind::Missing);
}

TEST_F(SecretServiceStoreTest, NeverStoredKeyIsMissingAndDeletingItDoesNothing) {
  const std::string key = NewKey();
  SecretLookup lookup = store_->read(key);
  EXPECT_EQ(lookup.kind, SecretLookup::Kind::Missing) << lookup.error;
  EXPECT_EQ(Read(key), std::nullopt);
  Status removed = store_->remove(key);
  EXPECT_TRUE(removed.ok()) << removed.error();
  delete_secret(*store_, key);
  EXPECT_EQ(store_->read(key).kind, SecretLookup::Kind::Missing);
}

TEST_F(SecretServiceStoreTest, SecretsComeBackUnchanged) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"characters outside the BMP", "Grüße 😀 𝄞 — 漢字"},
      {"the empty text", ""},
      {"exactly 1280 UTF-16 units in surrogate pairs", repeat("😀", 640)},
      {"1280 three-byte characters", repeat("€", 1280)},
      {"white space and quotes kept", "  a \"b\" 'c' \\d\n\t "},
  };
  for (const auto& [why, secret] : cases) {
    SCOPED_TRACE(why);
    const std::string key = NewKey();
    ASSERT_EQ(Store(key, secret), "");
    EXPECT_EQ(Read(key), secret);
  }
}

TEST_F(SecretServiceStoreTest, LimitsRefuseTheWriteAndStoreNothing) {
  const std::string key = NewKey();
  EXPECT_EQ(Store(key, repeat("😀", 640) + "a"),
            "Passwort speichern fehlgeschlagen: Attribute 'password encoded as UTF-16' is "
            "longer than platform limit of 2560 chars");
  EXPECT_EQ(store_->read(key).kind, SecretLookup::Kind::Missing);

  const std::string longest = NewKey() + std::string(513 - 36, 'k');
  keys_.push_back(longest);
  ASSERT_EQ(Store(longest, "geheim"), "");
  EXPECT_EQ(Read(longest), "geheim");
  EXPECT_EQ(Store(longest + "k", "geheim"),
            "Attribute 'user' is longer than platform limit of 513 chars");
  EXPECT_EQ(Read(longest + "k"), std::nullopt);
}

TEST_F(SecretServiceStoreTest, SiteAndLoginEntriesAreSeparate) {
  const std::string site = NewKey();
  const std::string login = site + ":" + new_uuid_v4();
  keys_.push_back(login);
  ASSERT_EQ(Store(site, "ftp"), "");
  ASSERT_EQ(Store(login, "backend"), "");
  delete_secret(*store_, site);
  EXPECT_EQ(Read(site), std::nullopt);
  EXPECT_EQ(Read(login), "backend");
}

// Other Secret Service clients see the entry by its attributes, and libsecret's file backend
// stays unused even when the environment asks for it.
TEST_F(SecretServiceStoreTest, EntryLivesInTheSecretServiceUnderServiceAndKey) {
  const std::string key = NewKey();
  setenv("SECRET_BACKEND", "file", 1);
  const std::string error = Store(key, "im Schlüsselbund");
  unsetenv("SECRET_BACKEND");
  ASSERT_EQ(error, "");

  // secret-tool prints the attributes on standard error.
  const std::string found =
      run("timeout 10 secret-tool search --all service tw-stagekeeper key " + key + " 2>&1");
  EXPECT_NE(found.find("secret = im Schlüsselbund\n"), std::string::npos) << found;
  EXPECT_NE(found.find("attribute.target = " + key + ".tw-stagekeeper\n"), std::string::npos)
      << found;
  EXPECT_NE(found.find("label = StageKeeper: " + key + "\n"), std::string::npos) << found;
  const char* data_home = getenv("XDG_DATA_HOME");
  ASSERT_NE(data_home, nullptr);
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(data_home) / "keyrings" / "default.keyring"));
}

TEST_F(SecretServiceStoreTest, ConcurrentWritersOfDifferentKeysDoNotInterfere) {
  std::vector<std::string> keys;
  for (int i = 0; i < 12; ++i) keys.push_back(NewKey());
  std::vector<std::thread> writers;
  std::vector<std::string> errors(keys.size());
  for (size_t t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (size_t i = t; i < keys.size(); i += 4) errors[i] = Store(keys[i], "pw-" + keys[i]);
    });
  }
  for (auto& w : writers) w.join();
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(errors[i], "");
    EXPECT_EQ(Read(keys[i]), "pw-" + keys[i]);
  }
}

// Needs no keyring: a bus that cannot be reached is told apart from a missing entry. The check
// runs in a fresh process, because libsecret keeps its connection for the life of a process.
TEST(SecretServiceUnreachableTest, UnreachableBusIsUnavailableNotMissing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sk-no-bus", 1);
        auto store = make_secret_service_store();
        SecretLookup lookup = store->read("site");
        Status st = store_password(*store, "site", "geheim");
        fprintf(stderr, "kind=%d read=[%s] store=[%s]\n", static_cast<int>(lookup.kind),
                lookup.error.c_str(), st.ok() ? "ok" : st.error().c_str());
        exit(read_password(*store, "site").has_value() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "kind=2 read=\\[Couldn't access platform secure storage: [^]]+\\] "
      "store=\\[Passwort speichern fehlgeschlagen: Couldn't access platform secure storage: ");
}

// The text of a read for the checks below: the secret, "none", or the error.
std::string read_text(CredentialStore& store, const std::string& key) {
  auto got = read_secret(store, key);
  if (!got) return "error: " + got.error();
  return *got ? **got : "none";
}

// A keyring daemon that goes away is "not reachable"; once it is back, the same store serves
// again. Runs in a fresh process on a keyring of its own: the shared one must not stop.
std::string restart_transcript() {
  test::OwnKeyring keyring;
  if (!keyring.error().empty()) return "setup: " + keyring.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
  auto store = make_secret_service_store();
  Status stored = store_password(*store, "site-1", "geheim");
  const std::string before = read_text(*store, "site-1");
  keyring.stop_daemon();
  const std::string gone = read_text(*store, "site-1");
  const bool back = keyring.start_daemon();
  const std::string after = read_text(*store, "site-1");
  return "stored=" + std::string(stored.ok() ? "ok" : stored.error()) + " before=[" + before +
         "] gone=[" + gone + "] back=" + std::to_string(back) + " after=[" + after + "]";
}

TEST(SecretServiceRestartTest, TheStoreReconnectsWhenTheDaemonComesBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fprintf(stderr, "%s\n", restart_transcript().c_str());
        exit(0);
      },
      ::testing::ExitedWithCode(0),
      "stored=ok before=\\[geheim\\] gone=\\[error: Schlüsselbund nicht erreichbar: [^]]+\\] "
      "back=1 after=\\[geheim\\]");
}

// A locked collection is neither a missing entry nor a place to write: both answer the lock.
std::string locked_transcript() {
  test::OwnKeyring keyring;
  if (!keyring.error().empty()) return "setup: " + keyring.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
  auto store = make_secret_service_store();
  Status stored = store_password(*store, "site-1", "geheim");
  const bool locked = keyring.lock_collection();
  const std::string read = read_text(*store, "site-1");
  const std::string missing = read_text(*store, "site-2");
  Status write = store_password(*store, "site-2", "neu");
  return "stored=" + std::string(stored.ok() ? "ok" : stored.error()) +
         " locked=" + std::to_string(locked) + " read=[" + read + "] missing=[" + missing +
         "] write=[" + (write.ok() ? "ok" : write.error()) + "]";
}

TEST(SecretServiceLockedTest, ALockedCollectionAnswersTheLockForReadsAndWrites) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fprintf(stderr, "%s\n", locked_transcript().c_str());
        exit(0);
      },
      ::testing::ExitedWithCode(0),
      "stored=ok locked=1 read=\\[error: Schlüsselbund gesperrt\\] missing=\\[none\\] "
      "write=\\[Passwort speichern fehlgeschlagen: Schlüsselbund gesperrt\\]");
}

}  // namespace
}  // namespace sk
