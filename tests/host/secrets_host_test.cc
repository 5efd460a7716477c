// Stored secrets through the headless host, as the page sends its requests: reserved ids are
// refused before anything is read or sent, a saved site's password goes only to the server it
// was saved with, and a hand-edited site list cannot hand a site a key it does not own. The
// scripted fake server records every line; the private keyring holds the saved password.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/ftp_server_fake.h"
#include "fixtures/host_process.h"
#include "fixtures/private_keyring.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

using nlohmann::json;

std::vector<std::string> pass_lines(const test::FakeFtpServer& server) {
  std::vector<std::string> out;
  for (const std::string& line : server.transcript())
    if (line.rfind("PASS", 0) == 0) out.push_back(line);
  return out;
}

// The error text of the answer, or a note of what came instead.
std::string error_of(test::HostProcess& host, const std::string& cmd, const json& args) {
  auto a = host.call(cmd, args.dump());
  if (!a) return "no answer to " + cmd;
  return a->contains("err") ? (*a)["err"].get<std::string>() : "answered " + a->dump();
}

TEST(SecretsThroughHost, ReservedIdsAreRefusedAndTheSavedPasswordStaysWithItsServer) {
  SK_REQUIRE_PRIVATE_KEYRING();
  test::FakeFtpServer fake;
  test::HostProcess host;
  const json form = {{"name", "Kunde"},
                     {"host", "127.0.0.1"},
                     {"port", fake.port()},
                     {"user", "u"},
                     {"passive", true}};
  auto saved = host.call("site_save", json{{"site", form}, {"password", "host-secret"}}.dump());
  ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "no answer");
  const std::string id = (*saved)["ok"]["id"];

  for (const std::string& bad : {std::string("__master__"), id + ":login", std::string("a:b")}) {
    json site = form;
    site["id"] = bad;
    EXPECT_EQ(error_of(host, "site_test", {{"site", site}}), "Ungültige ID") << bad;
    EXPECT_EQ(error_of(host, "remote_list", {{"siteId", bad}, {"rel", ""}}), "Ungültige ID") << bad;
  }
  EXPECT_EQ(fake.connections(), 0);

  // The saved site's form with another user: what was typed (nothing) goes, not the saved
  // password. The unchanged form then uses the saved one.
  json other_user = form;
  other_user["id"] = id;
  other_user["user"] = "v";
  (void)host.call("site_test", json{{"site", other_user}}.dump());
  json same = form;
  same["id"] = id;
  (void)host.call("site_test", json{{"site", same}}.dump());
  EXPECT_EQ(pass_lines(fake), (std::vector<std::string>{"PASS ", "PASS host-secret"}));

  auto deleted = host.call("site_delete", json{{"id", id}}.dump());
  ASSERT_TRUE(deleted && deleted->contains("ok")) << (deleted ? deleted->dump() : "no answer");
  EXPECT_EQ(host.finish(), 0);
}

TEST(SecretsThroughHost, AHandEditedMasterIdLoadsAsAFreshSiteWithoutSecrets) {
  SK_REQUIRE_PRIVATE_KEYRING();
  test::FakeFtpServer fake;
  test::TempDir xdg;
  const auto data = xdg.path() / STAGEKEEPER_IDENTIFIER;
  std::filesystem::create_directories(data);
  std::ofstream(data / "sites.json")
      << R"([{"id":"__master__","name":"Master","host":"127.0.0.1","port":)" << fake.port()
      << R"(,"user":"u","passive":true,"hasPassword":true}])";
  test::HostProcess host({"XDG_DATA_HOME=" + xdg.path().string()});
  auto list = host.call("sites_list", "{}");
  ASSERT_TRUE(list && list->contains("ok")) << (list ? list->dump() : "no answer");
  ASSERT_EQ((*list)["ok"].size(), 1u);
  const std::string id = (*list)["ok"][0]["id"];
  EXPECT_EQ(id.size(), 36u) << id;
  EXPECT_EQ((*list)["ok"][0]["hasPassword"], false);

  (void)host.call("remote_list", json{{"siteId", id}, {"rel", ""}}.dump());
  EXPECT_EQ(pass_lines(fake), std::vector<std::string>{"PASS "});
  auto deleted = host.call("site_delete", json{{"id", id}}.dump());
  ASSERT_TRUE(deleted && deleted->contains("ok")) << (deleted ? deleted->dump() : "no answer");
  auto after = host.call("sites_list", "{}");
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["ok"], json::array());
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace sk
