// The main thread's commands while slow work runs: an import of a file that asks for high
// Argon2 costs, a master unlock against a record with such costs, and a Dreamweaver import of
// a registry with 20,000 site definitions. The work runs on the task pool with no lock that
// those main-thread commands take, so they answer while it runs. Each case measures the derivation
// alone first and then compares the slowest main-thread answer with it; it prints its figures on a
// "[figures]" line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "core/file_write.h"
#include "exchange/export_crypto.h"
#include "exchange/export_envelope.h"
#include "fixtures/command_harness.h"
#include "fixtures/temp_dir.h"
#include "master/master_record.h"
#include "master/phc_string.h"
#include "master/secret_hash.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Costs within every bound, a second or so on a current machine.
constexpr uint32_t kMemoryCost = 65536;
constexpr uint32_t kTimeCost = 16;
constexpr const char* kExportPassword = "import-pw-1";

milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

struct Latency {
  int answers = 0;  // main-thread answers while the task ran
  milliseconds slowest{0};
  std::optional<Result<std::string>> task_answer;
};

// Runs `task` (a task-pool command, through the harness) on a thread of its own and, until it
// answers, calls each of `main_commands` in turn on this thread, timing every answer.
Latency during(test::CommandHarness& h, const std::function<Result<std::string>()>& task,
               const std::vector<std::pair<std::string, std::string>>& main_commands) {
  Latency out;
  std::atomic<bool> done{false};
  std::thread runner([&] {
    out.task_answer.emplace(task());
    done = true;
  });
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (!done && Clock::now() < deadline) {
    for (const auto& [command, args] : main_commands) {
      if (done) break;  // only commands sent while the task runs count
      const auto start = Clock::now();
      h.ok(command, args, std::chrono::seconds(60));
      const milliseconds took = since(start);
      ++out.answers;
      out.slowest = std::max(out.slowest, took);
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  runner.join();
  return out;
}

void add_site(test::CommandHarness& h, const std::string& id, const std::string& name) {
  Site s;
  s.id = id;
  s.name = name;
  s.localPath = "/srv/" + id;
  MutexLock hold(h.state().sites->lock);
  h.state().sites->sites.push_back(s);
}

TEST(DerivationLatency, MainThreadCommandsAnswerWhileAnImportDerivesItsKey) {
  test::CommandHarness h;
  add_site(h, "s-1", "Eins");
  ExportEnvelope e;
  e.kdf.salt = base64_encode("0123456789abcdef");
  e.kdf.m_cost = kMemoryCost;
  e.kdf.t_cost = kTimeCost;
  const std::string nonce = "twelve-bytes";
  const auto start = Clock::now();
  auto key = derive_export_key(kExportPassword, e.kdf);
  const milliseconds derivation = since(start);
  ASSERT_TRUE(key.ok()) << key.error();
  const std::string payload =
      R"({"exportedAt":"2026-12-21T18:00:00+01:00","sites":[{"site":{"id":"s-2","name":"Zwei",)"
      R"("localPath":"/srv/s-2"},"password":"pw-2","loginPasswords":{}}]})";
  e.nonce = base64_encode(nonce);
  e.data = base64_encode(*seal_export_payload(*key, nonce, payload));
  const auto file = h.data_dir() / "teuer.twsites";
  ASSERT_TRUE(write_file_atomic(file, write_export_envelope(e)).ok());

  Latency got = during(
      h,
      [&] {
        return h.call("import_sites",
                      nlohmann::json{{"path", file.string()}, {"password", kExportPassword}}.dump(),
                      std::chrono::seconds(120));
      },
      // Commands without a disk write, so that the figure is the wait for locks alone.
      {{"sites_list", "{}"}, {"master_status", "{}"}});
  ASSERT_TRUE(got.task_answer && got.task_answer->ok())
      << (got.task_answer ? got.task_answer->error() : "no answer");
  EXPECT_EQ(**got.task_answer, R"({"added":1,"updated":0,"skipped":0})");
  EXPECT_GT(got.answers, 0) << "the import ended before any main-thread command was sent";
  // A command that waited for the derivation would take most of its time.
  EXPECT_LT(got.slowest, derivation / 2) << "derivation " << derivation.count() << " ms";
  std::cout << "[figures] derivation latency import: derivation " << derivation.count()
            << " ms, main-thread answers meanwhile " << got.answers << ", slowest "
            << got.slowest.count() << " ms\n";
}

TEST(DerivationLatency, MainThreadCommandsAnswerWhileAnUnlockVerifiesAnExpensiveRecord) {
  test::CommandHarness h;
  add_site(h, "s-1", "Eins");
  PhcHash costly;
  costly.m_cost = kMemoryCost;
  costly.t_cost = kTimeCost;
  costly.salt.assign(16, 7);
  costly.hash.assign(32, 9);
  const std::string phc = format_phc(costly);
  ASSERT_TRUE(save_stored(*h.state().secrets, Stored{phc, "anna@example.org", std::nullopt}).ok());
  const auto start = Clock::now();
  EXPECT_FALSE(verify_secret("falsch-falsch", phc));
  const milliseconds derivation = since(start);

  Latency got = during(h,
                       [&] {
                         return h.call("master_unlock", R"({"password":"falsch-falsch"})",
                                       std::chrono::seconds(120));
                       },
                       {{"master_status", "{}"}, {"master_lock", "{}"}, {"sites_list", "{}"}});
  ASSERT_TRUE(got.task_answer);
  ASSERT_FALSE(got.task_answer->ok());
  EXPECT_EQ(got.task_answer->error(), "Falsches Master-Passwort");
  EXPECT_GT(got.answers, 0) << "the unlock ended before any main-thread command was sent";
  EXPECT_LT(got.slowest, derivation / 2) << "derivation " << derivation.count() << " ms";
  std::cout << "[figures] derivation latency master unlock: derivation " << derivation.count()
            << " ms, main-thread answers meanwhile " << got.answers << ", slowest "
            << got.slowest.count() << " ms\n";
}

// Writes a user.reg into the Wine prefix `prefix` that holds `count` Dreamweaver site
// definitions.
void write_definitions(const test::TempDir& prefix, int count) {
  std::string reg = "WINE REGISTRY Version 2\n\n";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    reg += "[Software\\\\Adobe\\\\Common\\\\12\\\\Sites\\\\-Site" + n +
           "] 1\n\"Local Directory\"=\"/srv/dw" + n + "\"\n\"Site Name\"=\"Site " + n +
           "\"\n\"SiteServer 0\\\\Host\"=\"ftp" + n + ".test\"\n\n";
  }
  EXPECT_TRUE(write_file_atomic(prefix.path() / "user.reg", reg).ok());
}

TEST(DerivationLatency, MainThreadCommandsAnswerWhileADreamweaverImportReadsManyDefinitions) {
  constexpr int kDefinitions = 20000;
  test::TempDir prefix;
  write_definitions(prefix, kDefinitions);
  const char* old = std::getenv("WINEPREFIX");
  const std::string saved = old ? old : "";
  ::setenv("WINEPREFIX", prefix.path().c_str(), 1);
  const std::string expected =
      R"({"added":)" + std::to_string(kDefinitions) + R"(,"updated":0,"skipped":0})";
  milliseconds alone{0};
  {
    test::CommandHarness first;
    const auto start = Clock::now();
    auto r = first.call("import_dreamweaver", "{}", std::chrono::seconds(120));
    alone = since(start);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, expected);
  }
  test::CommandHarness h;
  Latency got =
      during(h, [&] { return h.call("import_dreamweaver", "{}", std::chrono::seconds(120)); },
             // Commands that take no site-list lock: the save holds it while it writes the list.
             {{"master_status", "{}"}, {"lang_list", "{}"}});
  if (old)
    ::setenv("WINEPREFIX", saved.c_str(), 1);
  else
    ::unsetenv("WINEPREFIX");
  ASSERT_TRUE(got.task_answer && got.task_answer->ok())
      << (got.task_answer ? got.task_answer->error() : "no answer");
  EXPECT_EQ(**got.task_answer, expected);
  EXPECT_GT(got.answers, 0) << "the import ended before any main-thread command was sent";
  // A command that waited for the import would take most of its time.
  EXPECT_LT(got.slowest, alone / 2) << "import alone " << alone.count() << " ms";
  std::cout << "[figures] import latency dreamweaver " << kDefinitions << " definitions: import "
            << alone.count() << " ms, main-thread answers meanwhile " << got.answers << ", slowest "
            << got.slowest.count() << " ms\n";
}

}  // namespace
}  // namespace sk
