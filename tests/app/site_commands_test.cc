/*
 * Runs the site and login commands through a CommandHarness and checks their JSON answers against
 * sites.json and the credential store. Passwords live only in the store, under the site's id or,
 * for a login, under "site:login", so the rules for ids and the order of store and file writes
 * matter throughout. Most tests share a fixture whose memory store can be told to fail its writes.
 * A separate suite wraps the store to see whether the site list's lock is free whenever a secret
 * is read, written or removed.
 */
#include "app/site_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "core/file_write.h"
#include "core/json_reader.h"
#include "core/mutex.h"
#include "fixtures/command_harness.h"
#include "fixtures/small_tmpfs.h"
#include "fixtures/temp_dir.h"
#include "secrets/credential_store.h"
#include "secrets/memory_store.h"

namespace sk {
namespace {

// The arguments of login_save: the login's members on the site `site_id`, with its password
// when given.
std::string login_args(const std::string& site_id, const nlohmann::json& login,
                       const char* password = nullptr) {
  // The doubled braces build an object, because the inner list is a pair that starts with a
  // string. Without a password the key is left out altogether, which is not the same as sending an
  // empty one.
  nlohmann::json members = {{"login", login}};
  if (password) members["password"] = password;
  return test::site_args(site_id, members);
}

class SiteCommands : public ::testing::Test {
 protected:
  SiteCommands() : control(std::make_shared<MemoryStoreControl>()), h(make_memory_store(control)) {}

  // The answer of a command that must succeed, parsed.
  nlohmann::json ok(const std::string& command, const std::string& args) {
    return h.ok_json(command, args);
  }
  std::string err(const std::string& command, const std::string& args) {
    return h.err(command, args);
  }
  // Asks the store directly, not through a command; the result is empty when nothing is stored
  // under the key.
  std::optional<std::string> secret(const std::string& key) {
    return read_password(*h.state().secrets, key);
  }
  std::string file() { return read_file(h.data_dir() / "sites.json").value(); }
  // Both strings are pasted into the JSON unescaped, so a password with a quote or backslash would
  // break the arguments. Returns the id from the answer, which is how a test learns an id the
  // command assigned.
  std::string save(const std::string& site_json, const char* password = nullptr) {
    std::string args = "{\"site\":" + site_json;
    if (password) args += std::string(",\"password\":\"") + password + "\"";
    auto site = ok("site_save", args + "}");
    return site.is_object() ? site["id"].get<std::string>() : "";
  }

  // Must stay above the harness: members are initialised in this order, and the harness's store is
  // built from this pointer.
  std::shared_ptr<MemoryStoreControl> control;
  test::CommandHarness h;
};

TEST_F(SiteCommands, SavingANewSiteAssignsAnIdAndSavingAgainReplacesIt) {
  auto first = ok("site_save", R"({"site":{"name":"Alpha"}})");
  const std::string id = first["id"];
  EXPECT_EQ(id.size(), 36u);
  // The whole answer goes back with its assigned id, and that id makes the second save a
  // replacement instead of a second site.
  first["name"] = "Alpha 2";
  ok("site_save", "{\"site\":" + first.dump() + "}");
  auto list = ok("sites_list", "{}");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], id);
  EXPECT_EQ(list[0]["name"], "Alpha 2");
}

TEST_F(SiteCommands, SitesFileIsWrittenByteForByte) {
  // Only four members are sent; the others appear in the file with their defaults. The comparison
  // fixes member order, the two-space indent and the missing newline at the end.
  ok("site_save", R"({"site":{"id":"s1","name":"A","exclude":[".log"],"port":21}})");
  EXPECT_EQ(
      file(),
      "[\n  {\n    \"id\": \"s1\",\n    \"name\": \"A\",\n    \"localPath\": \"\",\n"
      "    \"host\": \"\",\n    \"port\": 21,\n    \"user\": \"\",\n    \"remotePath\": \"\",\n"
      "    \"passive\": false,\n    \"exclude\": [\n      \".log\"\n    ],\n"
      "    \"webUrl\": \"\",\n    \"uploadOnSave\": false,\n    \"hasPassword\": false,\n"
      "    \"source\": \"\",\n    \"logins\": [],\n    \"connections\": 0,\n"
      "    \"group\": \"\"\n  }\n]");
  // Nothing but the list may be left in the folder, so a temporary file from writing it would show
  // here.
  EXPECT_EQ(test::file_names(h.data_dir()), std::vector<std::string>{"sites.json"});
}

TEST_F(SiteCommands, PasswordGoesToTheStoreAndHasPasswordIsNeverCleared) {
  const std::string id = save(R"({"name":"A"})", "geheim");
  EXPECT_EQ(secret(id), "geheim");
  EXPECT_EQ(file().find("geheim"), std::string::npos);
  // A form may send hasPassword false while a password is stored. The stored state wins, so the
  // answer still says true.
  auto again = ok("site_save", "{\"site\":{\"id\":\"" + id +
                                   "\",\"hasPassword\":false},"
                                   "\"password\":\"\"}");
  EXPECT_EQ(again["hasPassword"], true);
  EXPECT_EQ(secret(id), "geheim");  // an empty password leaves the stored one
}

// The store refuses the password, and neither the file nor the list in memory gains the site.
// Otherwise a site could be listed without the password the user typed for it.
TEST_F(SiteCommands, FailedPasswordWriteChangesNothing) {
  control->fail_writes = true;
  std::string e = err("site_save", R"({"site":{"id":"s1"},"password":"pw"})");
  EXPECT_EQ(e.rfind("Passwort speichern fehlgeschlagen: ", 0), 0u) << e;
  EXPECT_FALSE(std::filesystem::exists(h.data_dir() / "sites.json"));
  EXPECT_EQ(ok("sites_list", "{}").size(), 0u);
}

TEST_F(SiteCommands, APasswordSavedAgainUnchangedIsNotWrittenAgain) {
  ok("site_save", R"({"site":{"id":"s1"},"password":"pw"})");
  control->fail_writes = true;  // only a write would fail now
  EXPECT_EQ(ok("site_save", R"({"site":{"id":"s1","name":"B"},"password":"pw"})")["name"], "B");
  // A different password does need a write, so the same switch now makes the save fail. This also
  // shows that the switch was on during the save before.
  std::string e = err("site_save", R"({"site":{"id":"s1"},"password":"neu"})");
  EXPECT_EQ(e.rfind("Passwort speichern fehlgeschlagen: ", 0), 0u) << e;
  control->fail_writes = false;
  EXPECT_EQ(secret("s1"), "pw");
}

TEST_F(SiteCommands, SiteSaveKeepsStoredLoginsOfAnExistingSite) {
  save(R"({"id":"s1","name":"A","logins":[{"id":"l1","label":"kept"}]})");
  // The empty logins array is ignored for a site that already exists; only a new site, as in the
  // save above, takes its logins from the form.
  auto answer = ok("site_save", R"({"site":{"id":"s1","name":"B","logins":[]}})");
  ASSERT_EQ(answer["logins"].size(), 1u);
  EXPECT_EQ(answer["logins"][0]["label"], "kept");
}

TEST_F(SiteCommands, SiteSaveSortsByLowerCaseName) {
  save(R"({"id":"1","name":"b"})");
  save(R"({"id":"2","name":"A"})");
  save(R"({"id":"3","name":"a"})");
  // Saving site 2 again under a new name moves it. The names are now "a", "b" and "zz", which
  // gives the ids 3, 1, 2.
  save(R"({"id":"2","name":"zz"})");
  auto list = ok("sites_list", "{}");
  std::vector<std::string> ids;
  for (auto& s : list) ids.push_back(s["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"3", "1", "2"}));
}

TEST_F(SiteCommands, PasswordOfTheWrongTypeSavesNothing) {
  // The arguments are checked as a whole before anything is stored, so the valid site next to the
  // bad password is not saved either.
  EXPECT_EQ(err("site_save", R"({"site":{"id":"s1"},"password":5})"),
            "invalid args `password` for command `site_save`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(ok("sites_list", "{}").size(), 0u);
}

TEST_F(SiteCommands, IdsThatCouldNameAnotherSecretAreRefused) {
  struct Case {
    const char* command;
    std::string args;
  } cases[] = {
      {"site_save", R"({"site":{"id":"__master__"},"password":"x"})"},
      {"site_save", R"({"site":{"id":"a:b"}})"},
      {"site_save", R"({"site":{"id":"a\u0000b"}})"},
      {"site_delete", R"({"id":"__master__"})"},
      {"site_set_group", R"({"ids":["ok","x:y"],"group":"g"})"},
      {"login_save", R"({"siteId":"s1","login":{"id":"l:1"},"password":"x"})"},
      {"login_save", R"({"siteId":"__master__","login":{}})"},
      {"login_delete", R"({"siteId":"s1","loginId":"a\u0000"})"},
  };
  // With s1 present, the login cases aimed at it cannot fail merely because the site is missing.
  save(R"({"id":"s1"})");
  const std::string before = file();
  for (const auto& c : cases) EXPECT_EQ(err(c.command, c.args), "Ungültige ID") << c.args;
  EXPECT_EQ(file(), before);
  EXPECT_FALSE(secret("__master__"));
}

// Three secrets belong to the site: its own under "s1" and one for each login, "s1:l1" and
// "s1:l2". All must go with it, as must the history file named after its id.
TEST_F(SiteCommands, SiteDeleteRemovesSecretsAndHistory) {
  save(R"({"id":"s1","name":"A"})", "ftp-pw");
  ok("login_save", login_args("s1", {{"id", "l1"}}, "l-pw"));
  ok("login_save", login_args("s1", {{"id", "l2"}}, "l-pw2"));
  ASSERT_TRUE(create_dir_all(h.data_dir() / "sync").ok());
  std::ofstream(h.data_dir() / "sync" / "s1.json") << "{}";
  EXPECT_EQ(ok("site_delete", R"({"id":"s1"})"), nullptr);
  EXPECT_FALSE(secret("s1"));
  EXPECT_FALSE(secret("s1:l1"));
  EXPECT_FALSE(secret("s1:l2"));
  EXPECT_FALSE(std::filesystem::exists(h.data_dir() / "sync" / "s1.json"));
  EXPECT_EQ(file(), "[]");
}

// A store that, at each call, looks from another thread whether `watched` is free.
class LockWatchingStore : public CredentialStore {
 public:
  explicit LockWatchingStore(std::shared_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}
  SecretLookup read(const std::string& key) override {
    look();
    return inner_->read(key);
  }
  Status write(const std::string& key, const std::string& secret) override {
    look();
    return inner_->write(key, secret);
  }
  Status remove(const std::string& key) override {
    look();
    return inner_->remove(key);
  }
  // While this is null nothing is counted, so a test can do its set-up first and then watch a
  // single command.
  Mutex* watched = nullptr;
  int calls = 0;
  int calls_under_lock = 0;

 private:
  void look() {
    if (!watched) return;
    ++calls;
    // The probe needs a thread of its own, because the calling thread may be the one holding the
    // lock, and try_lock from the holder gives no dependable answer.
    auto free = std::async(std::launch::async, [this] {
      if (!watched->try_lock()) return false;
      watched->unlock();
      return true;
    });
    // Waiting for the result also makes sure the probe has released the lock before the store call
    // goes on. A lock held by any thread counts, not just one held by the caller.
    if (!free.get()) ++calls_under_lock;
  }
  std::shared_ptr<CredentialStore> inner_;
};

// Holding the lock during a store call would make every other user of the site list wait for the
// keyring.
TEST(SiteListLock, TheKeyringIsAskedOnlyWhileTheSiteListLockIsFree) {
  struct Case {
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"site_save", R"({"site":{"id":"s1","name":"A"},"password":"neu"})"},
      {"login_save", login_args("s1", {{"id", "l3"}}, "l-neu")},
      {"login_delete", R"({"siteId":"s1","loginId":"l1"})"},
      {"site_delete", R"({"id":"s1"})"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh store and harness, since the commands change or delete the
    // site the next case needs.
    auto store = std::make_shared<LockWatchingStore>(make_memory_store());
    test::CommandHarness h(store);
    ASSERT_TRUE(h.call("site_save", R"({"site":{"id":"s1","name":"A"},"password":"pw"})"));
    ASSERT_TRUE(h.call("login_save", login_args("s1", {{"id", "l1"}}, "a")));
    ASSERT_TRUE(h.call("login_save", login_args("s1", {{"id", "l2"}}, "b")));
    // Set only after the set-up calls, so the counters cover just the command under test.
    store->watched = &h.state().sites->lock;
    auto answer = h.call(c.command, c.args);
    ASSERT_TRUE(answer) << c.command << ": " << answer.error();
    // Without at least one store call, the zero expected below would prove nothing.
    EXPECT_GT(store->calls, 0) << c.command;
    EXPECT_EQ(store->calls_under_lock, 0) << c.command;
  }
}

// An unknown id is no error, and the list is saved all the same: a fresh data folder gets a file
// holding "[]".
TEST_F(SiteCommands, DeletingAnUnknownSiteStillWritesTheFile) {
  EXPECT_EQ(ok("site_delete", R"({"id":"nobody"})"), nullptr);
  EXPECT_EQ(file(), "[]");
}

TEST_F(SiteCommands, SetGroupTrimsAndKeepsOrder) {
  save(R"({"id":"1","name":"a"})");
  save(R"({"id":"2","name":"b"})");
  ok("site_set_group", R"({"ids":["2","ghost"],"group":"\u3000 Kunden \t"})");
  auto list = ok("sites_list", "{}");
  EXPECT_EQ(list[0]["group"], "");
  EXPECT_EQ(list[1]["group"], "Kunden");
  // The file is removed so that its return shows that even a call with no ids writes the list.
  std::filesystem::remove(h.data_dir() / "sites.json");
  ok("site_set_group", R"({"ids":[],"group":""})");
  EXPECT_TRUE(std::filesystem::exists(h.data_dir() / "sites.json"));
}

// The site is missing, so no password may be left behind under "ghost:l1", where no listed site
// would ever lead to it.
TEST_F(SiteCommands, LoginSaveForAnUnknownSiteStoresNoPassword) {
  EXPECT_EQ(err("login_save", login_args("ghost", {{"id", "l1"}}, "pw")), "Site nicht gefunden");
  EXPECT_FALSE(secret("ghost:l1"));
}

TEST_F(SiteCommands, LoginSaveUpdatesInPlaceAndOrsHasPassword) {
  save(R"({"id":"s1"})");
  auto first = ok("login_save", login_args("s1", {{"label", "one"}}, "pw"));
  const std::string lid = first["logins"][0]["id"];
  EXPECT_EQ(secret("s1:" + lid), "pw");
  // A second login is added so that the change below can be seen to keep its place: the renamed
  // login must still be at index 0 of two.
  ok("login_save", login_args("s1", {{"id", "other"}}));
  auto changed = ok("login_save",
                    login_args("s1", {{"id", lid}, {"label", "renamed"}, {"hasPassword", false}}));
  ASSERT_EQ(changed["logins"].size(), 2u);
  EXPECT_EQ(changed["logins"][0]["label"], "renamed");
  EXPECT_EQ(changed["logins"][0]["hasPassword"], true);
}

TEST_F(SiteCommands, LoginDeleteOfAnUnknownLoginAnswersTheSiteUnchanged) {
  save(R"({"id":"s1","name":"A","logins":[{"id":"l1"}]})");
  // Removed first, so the check below shows that the list is written even when no login matched.
  // An unknown site, by contrast, is an error.
  std::filesystem::remove(h.data_dir() / "sites.json");
  auto site = ok("login_delete", R"({"siteId":"s1","loginId":"nope"})");
  EXPECT_EQ(site["logins"].size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(h.data_dir() / "sites.json"));
  EXPECT_EQ(err("login_delete", R"({"siteId":"ghost","loginId":"l1"})"), "Site nicht gefunden");
}

// The list is written before it replaces the one in memory: a write that fails (a full disk,
// a data folder that cannot be made) leaves every command's list exactly as it was, and a
// deleted site keeps its password.
TEST_F(SiteCommands, AFailedWriteOfTheListLeavesTheListAsItWas) {
  test::SmallTmpfs disk;
  SK_REQUIRE_SMALL_TMPFS(disk);
  const std::string a = R"({"id":"s1","name":"A"})";
  struct Cause {
    const char* what;
    std::function<void()> apply;
    const char* error;
  };
  // The order matters: the first cause saves site s1 with its password while the disk has room and
  // then fills it, and the second relies on s1 still being in memory.
  const Cause causes[] = {
      {"full disk",
       [&] {
         h.state().data_dir = disk.path();
         save(a, "pw");
         ASSERT_TRUE(disk.fill());
       },
       "No space left on device (os error 28)"},
      {"a file where the data folder should be",
       [&] {
         // A plain file takes the folder's name, so creating the folder fails with "File exists".
         h.state().data_dir = h.data_dir() / "blocked";
         std::ofstream(h.state().data_dir) << "x";
       },
       "File exists (os error 17)"},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.what);
    cause.apply();
    // Taken after the cause is applied, because the first cause itself saves a site.
    const nlohmann::json before = ok("sites_list", "{}");
    EXPECT_EQ(err("site_save", R"({"site":{"id":"s2","name":"B"}})"), cause.error);
    EXPECT_EQ(err("site_save", R"({"site":{"id":"s1","name":"renamed"}})"), cause.error);
    EXPECT_EQ(err("site_delete", R"({"id":"s1"})"), cause.error);
    EXPECT_EQ(err("site_set_group", R"({"ids":["s1"],"group":"G"})"), cause.error);
    EXPECT_EQ(ok("sites_list", "{}"), before);
  }
  // Both attempts to delete the site failed at the file write, so its password must not have been
  // removed before that write.
  EXPECT_EQ(secret("s1"), "pw");
}

TEST_F(SiteCommands, UnreadableSitesFileIsSetAsideBeforeTheFirstSave) {
  // Port 70000 does not fit into 16 bits, so this text is not a valid site list.
  std::ofstream(h.data_dir() / "sites.json") << "[{\"port\":70000}]";
  // The flag tells the next save to move the old file away first. That save also clears it, or a
  // later one would set aside a good list.
  h.state().sites->set_aside_file = true;
  save(R"({"id":"s1"})");
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(h.data_dir())) {
    if (e.path().filename().string().rfind("sites.json.broken-", 0) == 0) {
      ++aside;
      EXPECT_EQ(read_file(e.path()).value(), "[{\"port\":70000}]");
    }
  }
  EXPECT_EQ(aside, 1);
  EXPECT_FALSE(h.state().sites->set_aside_file);
}

TEST_F(SiteCommands, AppReadyAnswersNullAndRevealsMain) {
  EXPECT_EQ(ok("app_ready", "{}"), nullptr);
  // The reveal thread posts to the main thread; wait for it with a bound.
  for (int i = 0; i < 200 && h.main_thread->run_pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The main window is shown and focused before the splash closes. The wait above lasts at most
  // 200 times 10 ms, 2 seconds, and ends with the first round that ran something, so all three
  // calls have to happen by then.
  EXPECT_EQ(h.windows->calls(),
            (std::vector<std::string>{"show main", "focus main", "close splash"}));
}

}  // namespace
}  // namespace sk
