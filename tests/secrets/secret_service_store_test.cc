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

}  // namespace
}  // namespace sk
