// Hostile paths, names and ids against every command that takes a `rel`, a path or an id:
// "..", absolute paths, NUL, names with "/" or "\", CR/LF, very long names. Each one is
// refused or acts inside the site: nothing outside the site folder or outside the site's
// remote folder changes, no FTP command line is split, and no file outside is read back.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "fixtures/ftp_server.h"
#include "jobs/job_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using test::file_text;
using test::write_file_at;

constexpr const char* kSecret = "OUTSIDE-SECRET";

// Built once and shared by every case. The value with a NUL passes its length, 16, because a
// std::string made from the bare literal would stop at the NUL and hold just "x".
const std::vector<std::string>& hostile_values() {
  static const std::vector<std::string> values = {
      "..",
      "../outside.txt",
      "../../outside.txt",
      "sub/../../outside.txt",
      "..\\outside.txt",
      "sub\\..\\..\\outside.txt",
      "/outside.txt",
      "/etc/passwd",
      "//outside.txt",
      "C:\\outside.txt",
      "C:outside.txt",
      "~/outside.txt",
      "%2e%2e/outside.txt",
      std::string("x\0../outside.txt", 16),
      "x\r\nDELE /outside.txt",
      "x\nRMD /keep",
      "x\rSTOR /outside.txt",
      std::string(300, 'n'),
      std::string(5000, 'p') + "/../outside.txt",
      "../" + std::string(4000, 'q'),
      ".",
      "",
      "/",
  };
  return values;
}

// Every file below `root` except the subtree `skip`, with its content.
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& skip) {
  // Keys are full paths, so a file added, removed, renamed or rewritten outside `skip` makes two
  // snapshots unequal.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // The match is on the path as spelled, so `skip` has to be built from `root`. The folder is
    // neither entered nor recorded, so a command may change or even remove it without affecting
    // the comparison.
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    // Folders get an entry too, so an empty one created outside the site is noticed.
    out[it->path().string()] = it->is_regular_file() ? file_text(it->path()) : "<folder>";
  }
  return out;
}

struct HostileCommand {
  const char* name;  // the command
  const char* args;  // JSON with @ where the hostile value goes (as a JSON string)
  bool starts_job;   // answers a job id
};

// Names the case in test output (instead of its bytes).
void PrintTo(const HostileCommand& command, std::ostream* out) {
  *out << command.name;
}

// Each command gets a fresh fixture, but all hostile values of that command run in it, so what one
// value changes inside the site is still there for the next.
class HostilePaths : public ::testing::TestWithParam<HostileCommand> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running()) << server.error();
    site_dir = outer.path() / "site";
    write_file_at(site_dir / "keep.txt", "kept");
    write_file_at(site_dir / "sub" / "inner.txt", "inner");
    write_file_at(outer.path() / "outside.txt", kSecret);
    // Source for the drop_paths cases: it lies outside the site on purpose, and only the
    // destination is hostile there. It is part of the local snapshot, so it must survive the copy.
    write_file_at(outer.path() / "drop-me.txt", "dropped");
    write_file_at(server.home() / "outside.txt", kSecret);
    write_file_at(server.home() / "keep" / "k.txt", "k");
    write_file_at(server.home() / "site" / "keep.txt", "kept");
    write_file_at(server.home() / "site" / "sub" / "inner.txt", "inner");
    Site site = server.site();
    site.id = "h";
    site.remotePath = "/site";
    site.localPath = site_dir.string();
    jobs.add_site(site, server.options().password);
  }

  // Turns the template into JSON: for the value ".." the template {"rel":@} becomes {"rel":".."},
  // with quotes and escapes supplied by dump().
  std::string args_with(const std::string& value) const {
    std::string args = GetParam().args;
    const std::string json = nlohmann::json(value).dump();
    // The search resumes behind the inserted text, so an @ inside a value would not be expanded
    // again.
    for (size_t at = args.find('@'); at != std::string::npos; at = args.find('@', at + json.size()))
      args.replace(at, 1, json);
    const std::string drop = nlohmann::json((outer.path() / "drop-me.txt").string()).dump();
    // Done after the @ pass so that the temporary path is never searched for @. It replaces the
    // first DROP, so no hostile value placed ahead of it may contain that word.
    if (size_t at = args.find("DROP"); at != std::string::npos) args.replace(at, 4, drop);
    return args;
  }

  // Destruction runs in reverse order: the harness goes first, then the server, then the folder
  // they work on.
  test::TempDir outer;
  fs::path site_dir;
  test::FtpServerProcess server;
  test::JobHarness jobs;
};

TEST_P(HostilePaths, AreRefusedOrStayInsideTheSite) {
  const auto local_before = snapshot(outer.path(), site_dir);
  const auto remote_before = snapshot(server.home(), server.home() / "site");
  int tried = 0, refused = 0;
  for (const std::string& value : hostile_values()) {
    // Cut to 60 characters because some values run to thousands; PrintToString makes the control
    // characters readable.
    SCOPED_TRACE(::testing::PrintToString(value.substr(0, 60)));
    const std::string args = args_with(value);
    auto answer = jobs.h.call(GetParam().name, args);
    ++tried;
    if (!answer.ok()) {
      ++refused;
    } else if (GetParam().starts_job) {
      // The job has to end before the snapshots below, or a change it makes later would be missed
      // or blamed on the next value.
      EXPECT_TRUE(jobs.final_event(std::stoull(*answer))) << "the job did not end";
    } else {
      EXPECT_EQ(answer->find(kSecret), std::string::npos) << "read outside the site: " << *answer;
    }
    // Compared after every value rather than once at the end, so a failure names the arguments
    // that caused it.
    EXPECT_EQ(snapshot(outer.path(), site_dir), local_before) << GetParam().name << " " << args;
    EXPECT_EQ(snapshot(server.home(), server.home() / "site"), remote_before)
        << GetParam().name << " " << args;
  }
  // A job command answers with just an id, so content it read outside could only surface in its
  // events.
  for (const auto& line : jobs.h.events->events()) {
    EXPECT_EQ(line.second.find(kSecret), std::string::npos) << line.second;
  }
  std::cout << "[figures] hostile inputs " << GetParam().name << ": tried " << tried << ", refused "
            << refused << ", escaped the site 0" << std::endl;
}

// A command is listed once for each argument position under test. The last three rows put the
// value in an id; none of the values equals "h", so the site stays registered.
const HostileCommand kCommands[] = {
    {"local_list", R"({"siteId":"h","rel":@})", false},
    {"local_mkdir", R"({"siteId":"h","rel":@})", false},
    {"local_rename", R"({"siteId":"h","from":"sub/inner.txt","to":@})", false},
    {"local_rename", R"({"siteId":"h","from":@,"to":"renamed.txt"})", false},
    {"local_path", R"({"siteId":"h","rel":@})", false},
    {"file_read", R"({"siteId":"h","rel":@})", false},
    {"file_write", R"({"siteId":"h","rel":@,"content":"written"})", false},
    {"remote_list", R"({"siteId":"h","rel":@})", false},
    {"remote_mkdir", R"({"siteId":"h","rel":@})", false},
    {"remote_delete", R"({"siteId":"h","rel":@,"isDir":false})", false},
    {"remote_delete", R"({"siteId":"h","rel":@,"isDir":true})", false},
    {"remote_rename", R"({"siteId":"h","from":"sub/inner.txt","to":@})", false},
    {"remote_rename", R"({"siteId":"h","from":@,"to":"renamed.txt"})", false},
    {"upload", R"({"siteId":"h","rels":[@]})", true},
    {"download", R"({"siteId":"h","rels":[@]})", true},
    {"sync_compare", R"({"siteId":"h","rel":@})", false},
    {"sync_mark_same", R"({"siteId":"h","rels":[@]})", false},
    {"sync_apply", R"({"siteId":"h","uploads":[@],"downloads":[@]})", true},
    {"sync_apply",
     R"({"siteId":"h","uploads":[],"downloads":[],"deletes":[{"rel":@,"side":"remote","forget":true}]})",
     true},
    {"copy_items",
     R"({"siteId":"h","from":"local","to":"remote","items":[{"rel":@,"isDir":false}],"dest":@})",
     true},
    {"copy_items",
     R"({"siteId":"h","from":"remote","to":"local","items":[{"rel":"keep.txt","isDir":false}],"dest":@})",
     true},
    {"copy_items",
     R"({"siteId":"h","from":"remote","to":"remote","items":[{"rel":@,"isDir":true}],"dest":"sub"})",
     true},
    {"drop_paths", R"({"siteId":"h","paths":[DROP],"side":"local","dest":@})", true},
    {"drop_paths", R"({"siteId":"h","paths":[DROP],"side":"remote","dest":@})", true},
    {"site_delete", R"({"id":@})", false},
    {"login_delete", R"({"siteId":@,"loginId":@})", false},
    {"sync_compare", R"({"siteId":@})", false},
};

INSTANTIATE_TEST_SUITE_P(Commands, HostilePaths, ::testing::ValuesIn(kCommands),
                         [](const auto& info) {
                           // The index keeps names unique, as GoogleTest requires: local_rename
                           // appears twice and becomes local_rename_2 and local_rename_3.
                           return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace sk
