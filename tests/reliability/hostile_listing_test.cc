// Hostile listings against every command that lists or walks the server: a LIST that never
// ends, and folders whose links lead back to themselves (the server follows them, as real
// servers do). Each command ends within its bound: a listing is read no further than its cap,
// no walk enters a folder twice, and a deletion removes links without entering them. Each
// case prints its figures on a "[figures]" line.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "fixtures/ftp_server_fake.h"
#include "ftp/list_reader.h"
#include "jobs/job_fixture.h"

namespace sk {
namespace {

using test::FakeFtpConn;
using test::FakeFtpServer;

constexpr int kListsPerCommand = 30;  // a walk that needs more has looped
constexpr uint64_t kSocketSlack = uint64_t{16} << 20;

struct ListingCase {
  const char* name;
  void (*serve)(FakeFtpServer& fake);
};

void PrintTo(const ListingCase& c, std::ostream* out) {
  *out << c.name;
}

void serve_endless(FakeFtpServer& fake) {
  for (const char* dir : {"/", "/sub"}) {
    fake.set_endless_listing(dir,
                             "-rw-r--r-- 1 u g 1 Jan 5 2023 " + std::string(200, 'f') + "\r\n");
  }
}

// Every folder the server is asked for, through however many links, lists the root again,
// except the folders named "sub", which hold a link back to their parent.
void serve_link_loops(FakeFtpServer& fake) {
  fake.on("LIST", [](FakeFtpConn& c, const std::string&) {
    const bool sub = c.cwd.size() >= 4 && c.cwd.compare(c.cwd.size() - 4, 4, "/sub") == 0;
    c.transfer(sub ? "lrwxrwxrwx 1 u g 2 Jan 5 2023 up -> ..\r\n"
                     "-rw-r--r-- 1 u g 1 Jan 5 2023 g.txt\r\n"
                   : "drwxr-xr-x 2 u g 0 Jan 5 2023 sub\r\n"
                     "lrwxrwxrwx 1 u g 1 Jan 5 2023 a -> .\r\n"
                     "lrwxrwxrwx 1 u g 1 Jan 5 2023 b -> /\r\n"
                     "-rw-r--r-- 1 u g 1 Jan 5 2023 f.txt\r\n");
  });
  fake.on("RETR", [](FakeFtpConn& c, const std::string&) { c.transfer("x"); });
}

struct Command {
  const char* name;
  const char* args;
  bool starts_job;
};

const Command kCommands[] = {
    {"remote_list", R"({"siteId":"h","rel":""})", false},
    {"sync_compare", R"({"siteId":"h"})", false},
    {"sync_mark_same", R"({"siteId":"h","rels":["f.txt","sub/g.txt"]})", false},
    {"download", R"({"siteId":"h","rels":[""]})", true},
    {"sync_apply", R"({"siteId":"h","uploads":[],"downloads":["f.txt","a/f.txt","sub/g.txt"]})",
     true},
    {"copy_items",
     R"({"siteId":"h","from":"remote","to":"local","items":[{"rel":"sub","isDir":true}],"dest":""})",
     true},
    {"remote_delete", R"({"siteId":"h","rel":"sub","isDir":true})", false},
};

class HostileListings : public ::testing::TestWithParam<ListingCase> {
 protected:
  void SetUp() override {
    GetParam().serve(fake);
    Site site;
    site.id = "h";
    site.name = "Hostile";
    site.host = "127.0.0.1";
    site.port = fake.port();
    site.user = "u";
    site.passive = true;
    jobs.add_site(site, "pw");
  }
  int lists_sent() const {
    const auto all = fake.transcript();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](const std::string& line) {
      return line.rfind("LIST", 0) == 0;
    }));
  }

  FakeFtpServer fake;
  test::JobHarness jobs;
};

TEST_P(HostileListings, EndWithinTheirBoundsOrAreRefused) {
  int tried = 0, refused = 0, escaped = 0;
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    const int lists_before = lists_sent();
    const uint64_t bytes_before = fake.endless_bytes_sent();
    auto answer = jobs.h.call(command.name, command.args);
    ++tried;
    bool ended = true;
    if (!answer.ok()) {
      ++refused;
    } else if (command.starts_job) {
      auto final_event = jobs.final_json(std::stoull(*answer));
      ended = final_event.has_value();
      if (ended && (!(*final_event)["errors"].empty() || (*final_event)["state"] == "error")) {
        ++refused;
      }
    }
    const int lists = lists_sent() - lists_before;
    const uint64_t bytes = fake.endless_bytes_sent() - bytes_before;
    const bool bounded = lists <= kListsPerCommand &&
                         bytes <= static_cast<uint64_t>(lists) * (kMaxListingBytes + kSocketSlack);
    if (!ended || !bounded) ++escaped;
    EXPECT_TRUE(ended) << "the job did not end";
    EXPECT_TRUE(bounded) << lists << " LIST commands, " << bytes << " listing bytes";
  }
  std::cout << "[figures] hostile listings " << GetParam().name << ": tried " << tried
            << ", refused " << refused << ", escaped " << escaped << std::endl;
}

const ListingCase kCases[] = {
    {"endless-list", serve_endless},
    {"link-loops", serve_link_loops},
};

INSTANTIATE_TEST_SUITE_P(Servers, HostileListings, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace sk
