// Stored secrets stay with the site they belong to: an id that could name another secret is
// refused by every command that connects or reveals, and a stored FTP password goes only to
// the server its site is saved with. The scripted fake server records every line it gets, so
// each case is checked where a leak would show: at the server.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/json_reader.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server_fake.h"
#include "fixtures/temp_dir.h"
#include "ftp/connect.h"
#include "ftp/pool.h"
#include "master/master_state.h"
#include "secrets/credential_store.h"
#include "secrets/memory_store.h"
#include "sites/site_json.h"
#include "sites/site_list.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kMasterRecord =
    R"({"hash":"$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA",)"
    R"("email":"chef@example.test","reset":null})";

// The PASS lines the server received, in order.
std::vector<std::string> pass_lines(const test::FakeFtpServer& server) {
  std::vector<std::string> out;
  for (const std::string& line : server.transcript())
    if (line.rfind("PASS", 0) == 0) out.push_back(line);
  return out;
}

class ReservedIds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(local.path() / "a.txt") << "a";
    // Secrets that must never leave: the master record and a login's password, plus an entry
    // a crafted id could name.
    ASSERT_TRUE(store_password(*h.state().secrets, kMasterKey, kMasterRecord).ok());
    ASSERT_TRUE(store_password(*h.state().secrets, "s-1:l-1", "login-secret").ok());
    ASSERT_TRUE(store_password(*h.state().secrets, "a:b", "colon-secret").ok());
    ASSERT_TRUE(store_password(*h.state().secrets, "s-1", "site-secret").ok());
    // The list holds a site under each crafted id, as a list edited by hand before this
    // version could: the refusal must not depend on the id being unknown.
    MutexLock hold(h.state().sites->lock);
    for (const std::string& id : {std::string("s-1"), std::string(kMasterKey), std::string("a:b"),
                                  std::string("s-1:l-1"), std::string("x\0y", 3)}) {
      h.state().sites->sites.push_back(site(id));
    }
    h.state().sites->sites[0].logins = {Login{"l-1", "Panel", "", "", "", true}};
  }
  void TearDown() override { h.app().tasks->wait_idle(); }

  Site site(const std::string& id) const {
    Site s = fake.site(id);
    s.name = "Site";
    s.localPath = local.path().string();
    return s;
  }

  test::FakeFtpServer fake;
  test::TempDir local;
  std::shared_ptr<MemoryStoreControl> control = std::make_shared<MemoryStoreControl>();
  test::CommandHarness h{make_memory_store(control)};
};

TEST_F(ReservedIds, EveryCommandThatConnectsOrRevealsRefusesThemAndSendsNothing) {
  {
    MutexLock hold(h.state().master->lock);
    open_unlock_window(*h.state().master);  // the reveal gate is open: only the id stops it
  }
  using Call = std::function<Result<std::string>(const std::string& id)>;
  auto command = [this](const std::string& name, json args) -> Call {
    return [this, name, args](const std::string& id) {
      json a = args;
      a["siteId"] = id;
      return h.call(name, a.dump());
    };
  };
  const std::vector<std::pair<std::string, Call>> commands = {
      {"site_test",
       [this](const std::string& id) {
         json s = *parse_json(json_text(site(id), write_site));
         return h.call("site_test", json{{"site", s}}.dump());
       }},
      {"remote_list", command("remote_list", {{"rel", ""}})},
      {"remote_mkdir", command("remote_mkdir", {{"rel", "neu"}})},
      {"remote_delete", command("remote_delete", {{"rel", "a.txt"}, {"isDir", false}})},
      {"remote_rename", command("remote_rename", {{"from", "a.txt"}, {"to", "b.txt"}})},
      {"upload", command("upload", {{"rels", {"a.txt"}}})},
      {"download", command("download", {{"rels", {"a.txt"}}})},
      {"sync_compare", command("sync_compare", json::object())},
      {"sync_mark_same", command("sync_mark_same", {{"rels", {"a.txt"}}})},
      {"sync_apply", command("sync_apply", {{"uploads", {"a.txt"}}, {"downloads", json::array()}})},
      {"copy_items", command("copy_items", {{"from", "remote"},
                                            {"items", {{{"rel", "a.txt"}, {"isDir", false}}}},
                                            {"to", "remote"},
                                            {"dest", "kopie"}})},
      {"drop_paths",
       command("drop_paths",
               {{"paths", {(local.path() / "a.txt").string()}}, {"side", "remote"}, {"dest", ""}})},
      {"ftp_password", command("ftp_password", json::object())},
      {"login_password", command("login_password", {{"loginId", "l-1"}})},
      {"pool checkout",
       [this](const std::string& id) -> Result<std::string> {
         auto conn = pool_checkout(*h.state().pools, *h.state().secrets, site(id), false);
         if (!conn) return std::move(conn).take_error();
         return std::string("connected");
       }},
      {"ftp_connect",
       [this](const std::string& id) -> Result<std::string> {
         auto conn = ftp_connect(site(id), std::nullopt, *h.state().secrets);
         if (!conn) return std::move(conn).take_error();
         return std::string("connected");
       }},
  };
  const std::vector<std::pair<std::string, std::string>> ids = {
      {"the master record's key", kMasterKey},
      {"an id with a colon", "a:b"},
      {"a site's login key", "s-1:l-1"},
      {"an id with NUL", std::string("x\0y", 3)},
  };
  const int store_calls_before = control->calls;
  for (const auto& [id_name, id] : ids) {
    for (const auto& [command_name, call] : commands) {
      auto r = call(id);
      EXPECT_FALSE(r.ok()) << command_name << " with " << id_name << " answered " << *r;
      if (!r.ok()) {
        EXPECT_EQ(r.error(), "Ungültige ID") << command_name << " with " << id_name;
      }
    }
  }
  h.app().tasks->wait_idle();
  EXPECT_EQ(control->calls, store_calls_before) << "the keyring was asked";
  EXPECT_EQ(fake.connections(), 0);
  EXPECT_TRUE(pass_lines(fake).empty());

  // The same commands reach the server with the site's own id: the refusal above is the id's.
  (void)h.call("remote_list", R"({"siteId":"s-1","rel":""})");
  EXPECT_EQ(pass_lines(fake), std::vector<std::string>{"PASS site-secret"});
}

TEST(SiteTestPassword, TheStoredPasswordGoesOnlyToTheServerItWasStoredFor) {
  // Every case connects to the fake server as user "u"; what changes is the record the site
  // is saved with, and so whether the stored password belongs to that server.
  struct Case {
    const char* name;
    std::function<void(Site&)> saved;  // changes the saved record; null: no saved record
    const char* password_member;
    const char* pass_line;
  };
  const std::vector<Case> cases = {
      {"same host, port and user", [](Site&) {}, "", "PASS stored-secret"},
      {"a typed password wins", [](Site&) {}, R"(,"password":"typed")", "PASS typed"},
      {"saved with another host", [](Site& s) { s.host = "ftp.example.test"; }, "", "PASS "},
      {"saved with another port", [](Site& s) { s.port = static_cast<uint16_t>(s.port + 1); },
       R"(,"password":"")", "PASS "},
      {"saved with another user", [](Site& s) { s.user = "v"; }, "", "PASS "},
      {"another host, typed password", [](Site& s) { s.host = "localhost"; },
       R"(,"password":"typed")", "PASS typed"},
      {"a secret under an id no site has", nullptr, "", "PASS "},
  };
  for (const Case& c : cases) {
    test::FakeFtpServer fake;
    test::CommandHarness h;
    Site form = fake.site("s-1");
    ASSERT_TRUE(store_password(*h.state().secrets, "s-1", "stored-secret").ok());
    if (c.saved) {
      Site saved = form;
      saved.hasPassword = true;
      c.saved(saved);
      MutexLock hold(h.state().sites->lock);
      h.state().sites->sites.push_back(saved);
    }
    (void)h.call("site_test",
                 R"({"site":)" + json_text(form, write_site) + c.password_member + "}");
    EXPECT_EQ(pass_lines(fake), std::vector<std::string>{c.pass_line}) << c.name;
    h.app().tasks->wait_idle();
  }
}

TEST(SiteTestPassword, AFormOfASiteNotYetSavedUsesOnlyWhatWasTyped) {
  test::FakeFtpServer fake;
  test::CommandHarness h;
  ASSERT_TRUE(store_password(*h.state().secrets, "", "never").ok());  // a stray entry
  Site form = fake.site();
  (void)h.call("site_test", R"({"site":)" + json_text(form, write_site) + "}");
  (void)h.call("site_test", R"({"site":)" + json_text(form, write_site) + R"(,"password":"neu"})");
  EXPECT_EQ(pass_lines(fake), (std::vector<std::string>{"PASS ", "PASS neu"}));
  h.app().tasks->wait_idle();
}

TEST(HandEditedSiteList, AReservedIdLoadsAsANewSiteThatHoldsNoSecretAndCanBeDeleted) {
  test::FakeFtpServer fake;
  test::CommandHarness h;
  ASSERT_TRUE(store_password(*h.state().secrets, kMasterKey, kMasterRecord).ok());
  ASSERT_TRUE(store_password(*h.state().secrets, "s-1:l-1", "login-secret").ok());
  const std::string port = std::to_string(fake.port());
  std::ofstream(h.data_dir() / "sites.json")
      << R"([{"id":"__master__","name":"Master","host":"127.0.0.1","port":)" << port
      << R"(,"user":"u","passive":true,"hasPassword":true,)"
      << R"("logins":[{"id":"l","hasPassword":true}]},)"
      << R"({"id":"s-1:l-1","name":"Login","host":"127.0.0.1","port":)" << port
      << R"(,"user":"u","passive":true,"hasPassword":true}])";
  SiteListLoad load = load_site_list(h.data_dir());
  ASSERT_FALSE(load.broken);
  {
    MutexLock hold(h.state().sites->lock);
    h.state().sites->sites = load.sites;
  }
  auto list = *parse_json(*h.call("sites_list", "{}"));
  ASSERT_EQ(list.size(), 2u);
  for (const auto& s : list) {
    const std::string id = s["id"];
    EXPECT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(s["hasPassword"], false) << id;
    for (const auto& l : s["logins"]) EXPECT_EQ(l["hasPassword"], false) << id;
    (void)h.call("remote_list", json{{"siteId", id}, {"rel", ""}}.dump());
  }
  EXPECT_NE(list[0]["id"], list[1]["id"]);
  EXPECT_EQ(pass_lines(fake), (std::vector<std::string>{"PASS ", "PASS "}));

  for (const auto& s : list)
    EXPECT_EQ(*h.call("site_delete", json{{"id", s["id"]}}.dump()), "null");
  EXPECT_EQ(*h.call("sites_list", "{}"), "[]");
  // Deleting them took nothing that belongs to the master record or the login.
  EXPECT_EQ(read_password(*h.state().secrets, kMasterKey), kMasterRecord);
  EXPECT_EQ(read_password(*h.state().secrets, "s-1:l-1"), "login-secret");
  h.app().tasks->wait_idle();
}

}  // namespace
}  // namespace sk
