// The diagnostic log of the headless host as a user turns it on: the settings that ask for it,
// its lines on standard error while the answers on standard output stay intact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixtures/ftp_server.h"
#include "fixtures/host_process.h"
#include "fixtures/log_capture.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HostDebugLog, TheSettingDecidesAndTheExchangeGoesToStandardError) {
  struct Row {
    std::vector<std::string> env;
    bool on;
  };
  const Row rows[] = {
      {{"STAGEKEEPER_DEBUG=1"}, true},
      {{"G_MESSAGES_DEBUG=stagekeeper"}, true},
      {{"STAGEKEEPER_DEBUG=0"}, false},
      {{}, false},
  };
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::MessagesDebugSetting clean(nullptr);  // only what a row sets counts
  ::unsetenv("STAGEKEEPER_DEBUG");
  const std::string args = R"({"site":{"name":"Test","host":"127.0.0.1","port":)" +
                           std::to_string(server.port()) + R"(,"user":")" + server.options().user +
                           R"("},"password":")" + server.options().password + "\"}";
  for (const Row& row : rows) {
    const std::string what = row.env.empty() ? "nothing set" : row.env[0];
    test::TempDir dir;
    const auto err = dir.path() / "stderr.txt";
    {
      test::HostProcess host(row.env, err);
      auto answer = host.call("site_test", args);
      ASSERT_TRUE(answer) << what << ": no answer";
      EXPECT_EQ((*answer)["ok"], "Verbunden. Site-Root / enthält 0 Einträge.") << what;
      EXPECT_EQ(host.finish(), 0) << what;
    }
    const std::string log = read_all(err);
    if (row.on) {
      for (const char* line : {"> USER stage\n", "> PASS ****\n", "< 230 Login successful.\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << what << ": no " << line << log;
      }
    } else {
      EXPECT_EQ(log.find("stagekeeper-DEBUG"), std::string::npos) << what << ":\n" << log;
    }
    EXPECT_EQ(log.find(server.options().password), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace sk
