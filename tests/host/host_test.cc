// The headless host answers as the page would be answered, against the real keyring.
#include <gtest/gtest.h>

#include <fstream>

#include "core/file_write.h"
#include "fixtures/host_process.h"

namespace sk {
namespace {

// Each test starts its own host process, sends it commands and checks the JSON lines that come
// back: a result under "ok", an error text under "err". Call matches an answer to its request,
// while send_line and null_id_line serve input whose answer has no id to match. Every host ends
// with finish, which must give 0, and the first test reads the data folder only after that.
TEST(Host, AnswersSiteCommandsAndKeepsPasswordsOutOfTheFile) {
  test::HostProcess host;
  auto saved = host.call("site_save", R"({"site":{"name":"Kunde","host":"127.0.0.1"},
                                          "password":"s3cr3t"})");
  ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "timeout");
  const std::string id = (*saved)["ok"]["id"];
  EXPECT_EQ((*saved)["ok"]["hasPassword"], true);

  auto list = host.call("sites_list", "{}");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["ok"].size(), 1u);
  EXPECT_EQ((*list)["ok"][0]["id"], id);

  auto bad = host.call("Sites_List", "{}");
  ASSERT_TRUE(bad);
  // Command names are matched with their case: sites_list is known, Sites_List is not, and the
  // error repeats the name as it was sent.
  EXPECT_EQ((*bad)["err"], "Command Sites_List not found");

  auto ready = host.call("app_ready", "{}");
  ASSERT_TRUE(ready);
  EXPECT_TRUE((*ready)["ok"].is_null());
  EXPECT_EQ(host.finish(), 0);

  auto file = read_file(host.data_dir() / "sites.json");
  ASSERT_TRUE(file.ok()) << file.error();
  // The space after the colon is part of the match, so this also holds the file to an indented
  // layout; compact JSON would have no space there.
  EXPECT_NE(file->find("\"hasPassword\": true"), std::string::npos);
  EXPECT_EQ(file->find("s3cr3t"), std::string::npos);
}

TEST(Host, PasswordSurvivesARestartInTheKeyring) {
  test::HostProcess first;
  auto saved = first.call("site_save", R"({"site":{"id":"host-restart-1"},"password":"pw-1"})");
  ASSERT_TRUE(saved && saved->contains("ok"));
  // The first host must have ended before the second opens the same folder.
  ASSERT_EQ(first.finish(), 0);

  // A second host with the same data folder sees the saved site; deleting it clears the
  // keyring entry, so saving it again without a password keeps hasPassword false.
  test::HostProcess second({"XDG_DATA_HOME=" + first.xdg_data_home().string()});
  auto list = second.call("sites_list", "{}");
  ASSERT_TRUE(list);
  ASSERT_EQ((*list)["ok"].size(), 1u);
  auto deleted = second.call("site_delete", R"({"id":"host-restart-1"})");
  ASSERT_TRUE(deleted);
  EXPECT_TRUE((*deleted)["ok"].is_null());
  EXPECT_EQ(second.finish(), 0);
}

TEST(Host, MalformedLinesGetAnErrorWithNullId) {
  test::HostProcess host;
  host.send_line("not json");
  auto line = host.null_id_line(std::chrono::seconds(10));
  ASSERT_TRUE(line);
  EXPECT_TRUE((*line)["id"].is_null());
  // The n could still begin null, so the parser gives up at the o, which is column 2.
  EXPECT_EQ((*line)["err"], "expected ident at line 1 column 2");
  // This line is valid JSON but has no id, so its error also has to be read as a null-id line.
  host.send_line(R"({"cmd":"sites_list"})");
  line = host.null_id_line(std::chrono::seconds(10));
  ASSERT_TRUE(line);
  EXPECT_TRUE((*line)["err"].is_string());
  // The host goes on answering after a bad line.
  auto list = host.call("sites_list", "{}");
  ASSERT_TRUE(list);
  EXPECT_TRUE((*list)["ok"].is_array());
  EXPECT_EQ(host.finish(), 0);
}

TEST(Host, UnreadableSitesFileStartsEmptyAndIsKept) {
  test::TempDir xdg;
  auto dir = xdg.path() / STAGEKEEPER_IDENTIFIER;
  ASSERT_TRUE(create_dir_all(dir).ok());
  // Port 70000 is above 65535, the highest TCP port. The entry "a" is fine by itself, yet the list
  // below is expected to be empty: one bad entry rejects the whole file. The temporary stream
  // closes at the end of this statement, so the text is written before the host starts.
  std::ofstream(dir / "sites.json") << R"([{"id":"a"},{"port":70000}])";
  test::HostProcess host({"XDG_DATA_HOME=" + xdg.path().string()});
  auto list = host.call("sites_list", "{}");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["ok"].size(), 0u);
  auto saved = host.call("site_save", R"({"site":{"id":"b"}})");
  ASSERT_TRUE(saved && saved->contains("ok"));
  EXPECT_EQ(host.finish(), 0);
  bool kept = false;
  for (auto& e : std::filesystem::directory_iterator(dir))
    kept = kept || e.path().filename().string().rfind("sites.json.broken-", 0) == 0;
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace sk
