/*
 * Checks the update query, from the exact JSON text of its result to whole calls over HTTPS. A
 * stub server plays the update service: a test sets the manifest's route, calls check_update and
 * compares the answer or the error text. The fixture passes the stub's address and CA file through
 * the environment, so routes and variables have to be set before the call that uses them. The last
 * test sends the same query through a host process with variables of its own.
 */
#include "app/update_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures/command_harness.h"
#include "fixtures/host_process.h"
#include "fixtures/https_stub.h"
#include "update/update_check.h"

namespace sk {
namespace {

using test::StubRoute;
using ::testing::StartsWith;

TEST(UpdateInfoJson, KeysInStructOrderAndTextsEscaped) {
  // The quotes and the backslash must come out escaped, while the space and the slashes stay as
  // they are.
  const UpdateInfo info{"1.2.3", "2.0.0-\"rc\"", "https://dl.example/a b\\c.deb", true};
  EXPECT_EQ(update_info_json(info),
            R"({"current":"1.2.3","latest":"2.0.0-\"rc\"","url":"https://dl.example/a b\\c.deb",)"
            R"("newer":true})");
}

// check_update through the dispatcher, with the service address and the stub's CA given
// through the environment as a deployment would give them.
class CheckUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test calls a service that
    // isn't there.
    ASSERT_TRUE(stub.running()) << stub.error();
    ::setenv("STAGEKEEPER_SERVICE_URL", stub.base_url().c_str(), 1);
    ::setenv("STAGEKEEPER_CA_FILE", stub.ca_file().c_str(), 1);
  }
  // The environment belongs to the whole process, so values left behind would point later tests at
  // this test's stub.
  void TearDown() override {
    ::unsetenv("STAGEKEEPER_SERVICE_URL");
    ::unsetenv("STAGEKEEPER_CA_FILE");
  }
  void offer(const std::string& manifest) {
    stub.set_route(kManifestPath, StubRoute::answer(200, manifest));
  }
  std::string manifest_url() const { return stub.base_url() + kManifestPath; }

  test::HttpsStub stub;
  // Built before SetUp sets the variables, so the command has to read them when it is called.
  test::CommandHarness h;
};

// Parts compare as numbers: 0.1.10 is newer than 0.1.8, though it sorts lower as text. A missing
// part doesn't hurt (0.2 is newer), and a leading "v" or surrounding spaces don't count. "latest"
// still returns the offered text unchanged, spaces included.
TEST_F(CheckUpdate, ComparesTheOfferedVersionWithTheRunningOne) {
  h.app().version = "0.1.8";
  struct Case {
    const char* latest;
    bool newer;
  } cases[] = {
      {"0.1.9", true}, {"0.1.8", false}, {"v0.1.8", false}, {"0.1.8-beta", false},
      {"0.2", true},   {"0.1.7", false}, {"1.0.0", true},   {" 0.1.10 ", true},
  };
  for (const auto& c : cases) {
    offer(std::string(R"({"version":")") + c.latest + R"(","url":"https://dl.example/s.deb"})");
    auto r = h.call("check_update", "{}");
    ASSERT_TRUE(r) << c.latest << ": " << r.error();
    EXPECT_EQ(*r, std::string(R"({"current":"0.1.8","latest":")") + c.latest +
                      R"(","url":"https://dl.example/s.deb","newer":)" +
                      (c.newer ? "true" : "false") + "}");
  }
  // Must hold before back() is used, which is undefined on an empty list.
  ASSERT_FALSE(stub.requests().empty());
  EXPECT_EQ(stub.requests().back().method, "GET");
  EXPECT_EQ(stub.requests().back().path, kManifestPath);
}

TEST_F(CheckUpdate, DownloadAddressMustBeginWithHttpsExactly) {
  for (const char* url : {"http://dl.example/s.deb", "HTTPS://dl.example/s.deb", " https://x"}) {
    // The version is far ahead, so the address is the only thing left to refuse.
    offer(std::string(R"({"version":"9.9.9","url":")") + url + "\"}");
    auto r = h.call("check_update", "{}");
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), "Ungültige Download-Adresse") << url;
  }
}

TEST_F(CheckUpdate, MissingFieldIsTheReadersMessage) {
  offer(R"({"version":"0.2.0"})");
  auto r = h.call("check_update", "{}");
  ASSERT_FALSE(r);
  // Column 19 is the closing brace, the last of the manifest's 19 characters, where the reader
  // knows the field won't come.
  EXPECT_EQ(r.error(), "Failed to read JSON: missing field `url` at line 1 column 19");
}

TEST_F(CheckUpdate, NotFoundIsTheStatusTextAndNoJsonIsRead) {
  // The body is not JSON on purpose: parsing it before looking at the status would give a
  // different error.
  stub.set_route(kManifestPath, StubRoute::answer(404, "not json"));
  auto r = h.call("check_update", "{}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), manifest_url() + ": status code 404");
}

TEST_F(CheckUpdate, RedirectIsFollowedAndNamedInAStatusFailure) {
  stub.set_route(kManifestPath, StubRoute::redirect(302, "/v2/manifest.json"));
  stub.set_route("/v2/manifest.json",
                 StubRoute::answer(200, R"({"version":"0.1.9","url":"https://d/x"})"));
  auto r = h.call("check_update", "{}");
  ASSERT_TRUE(r) << r.error();
  EXPECT_THAT(*r, StartsWith(R"({"current":")"));
  // The redirect stays in place and only its target now fails, so the message names the final
  // address first and the requested one after it.
  stub.set_route("/v2/manifest.json", StubRoute::answer(500));
  auto failed = h.call("check_update", "{}");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), stub.base_url() +
                                "/v2/manifest.json: status code 500 (redirected from " +
                                manifest_url() + ")");
}

TEST_F(CheckUpdate, ServiceAddressThatIsNotAUrlFailsAsBadUrl) {
  ::setenv("STAGEKEEPER_SERVICE_URL", "https://[not-a-host", 1);
  auto r = h.call("check_update", "{}");
  ASSERT_FALSE(r);
  // Only the beginning is compared, which leaves the parser's own wording after "Bad URL" open.
  EXPECT_EQ(r.error().find("https://[not-a-host/downloads/stagekeeper.json: Bad URL"), 0u)
      << r.error();
}

TEST_F(CheckUpdate, AnswersThroughTheHeadlessHost) {
  offer(R"({"version":"0.1.9","url":"https://dl.example/s.deb"})");
  // The address gets an extra "/" here, to be joined with a path that brings its own.
  test::HostProcess host({"STAGEKEEPER_SERVICE_URL=" + stub.base_url() + "/",
                          "STAGEKEEPER_CA_FILE=" + stub.ca_file().string()});
  auto answer = host.call("check_update", "{}");
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->contains("ok")) << answer->dump();
  EXPECT_EQ((*answer)["ok"]["latest"], "0.1.9");
  EXPECT_EQ((*answer)["ok"]["current"], STAGEKEEPER_VERSION);
  EXPECT_EQ(stub.requests().back().path, kManifestPath);  // the trailing "/" is not doubled
}

}  // namespace
}  // namespace sk
