// A locked keyring where a login needs the stored password: site_test and a download job
// answer the lock in their own words, and the server never sees a login with a password put
// in its place. Against pyftpdlib and a gnome-keyring of the test's own, in a fresh process.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/mutex.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server.h"
#include "fixtures/own_keyring.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

// The final "job" event of job `id` (bounded wait), or an empty object.
nlohmann::json final_job(test::CommandHarness& h, const std::string& id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [name, payload] : h.events->events()) {
      auto p = nlohmann::json::parse(payload);
      if (name == "job" && std::to_string(p["id"].get<uint64_t>()) == id &&
          (p["state"] == "error" || p["state"] == "done"))
        return p;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nlohmann::json::object();
}

std::string locked_login_transcript() {
  test::OwnKeyring keyring;
  if (!keyring.error().empty()) return "setup: " + keyring.error();
  setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
  test::FtpServerProcess server;
  if (!server.running()) return "setup: " + server.error();
  test::TempDir local;
  std::string out;
  {
    test::CommandHarness h(make_secret_service_store());
    Site site = server.site();
    site.id = "s-1";
    site.localPath = local.path().string();
    {
      MutexLock hold(h.state().sites->lock);
      h.state().sites->sites.push_back(site);
    }
    Status stored = store_password(*h.state().secrets, site.id, server.options().password);
    const bool locked = keyring.lock_collection();
    const std::string site_json = R"({"id":"s-1","name":"x","host":"127.0.0.1","port":)" +
                                  std::to_string(server.port()) + R"(,"user":")" +
                                  server.options().user + R"(","passive":true})";
    auto tested = h.call("site_test", R"({"site":)" + site_json + "}");
    auto job = h.call("download", R"({"siteId":"s-1","rels":["a.txt"]})");
    nlohmann::json ended = job ? final_job(h, *job) : nlohmann::json::object();
    h.app().tasks->wait_idle();
    out = "stored=" + std::string(stored.ok() ? "ok" : stored.error()) +
          " locked=" + std::to_string(locked) + " site_test=[" +
          (tested ? *tested : tested.error()) + "] job_state=" + ended.value("state", "") +
          " job_errors=" + ended["errors"].dump();
  }
  const std::string log = server.log_text();
  // pyftpdlib logs every session it opens and every login, a failed one included.
  const bool reached = log.find("session opened") != std::string::npos ||
                       log.find("login") != std::string::npos ||
                       log.find("logged in") != std::string::npos;
  return out + " server_reached=" + std::to_string(reached);
}

TEST(KeyringLogin, ALockedKeyringIsAnsweredAndNoLoginReachesTheServer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fprintf(stderr, "%s\n", locked_login_transcript().c_str());
        exit(0);
      },
      ::testing::ExitedWithCode(0),
      "stored=ok locked=1 site_test=\\[Schlüsselbund gesperrt\\] job_state=error "
      "job_errors=\\[\"Schlüsselbund gesperrt\"\\] server_reached=0");
}

}  // namespace
}  // namespace sk
