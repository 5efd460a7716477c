// site_test and disconnect through the headless host, exactly as the page sends them.
#include <gtest/gtest.h>

#include "fixtures/ftp_server.h"
#include "fixtures/host_process.h"

namespace sk {
namespace {

// Tries a connection with site data that was never saved: the form and its password travel in the
// arguments of site_test, and the answer is the sentence shown to the user.
TEST(HostRemoteCommands, SiteTestConnectsAndCountsTheRootsEntries) {
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::HostProcess host;
  const std::string args = R"({"site":{"name":"Test","host":"127.0.0.1","port":)" +
                           std::to_string(server.port()) + R"(,"user":")" + server.options().user +
                           R"(","passive":false},"password":")" + server.options().password + "\"}";
  auto answer = host.call("site_test", args);
  ASSERT_TRUE(answer) << "no answer";
  // Nothing was put into the server's home folder, hence the count of 0.
  EXPECT_EQ((*answer)["ok"], "Verbunden. Site-Root / enthält 0 Einträge.") << answer->dump();

  // No site with this id exists in the host.
  auto dropped = host.call("disconnect", R"({"siteId":"any"})");
  ASSERT_TRUE(dropped);
  EXPECT_TRUE((*dropped)["ok"].is_null()) << dropped->dump();
  EXPECT_EQ(host.finish(), 0);
}

}  // namespace
}  // namespace sk
