// Hostile local files against every whole-file writer of the program, through the headless
// host: links planted at every temporary name a writer could be expected to use (pointing at
// a file outside, or at an outside name that does not exist yet) are never written through,
// and a data folder left open to others by an earlier run is private again after the next.
// Each case prints its figures on a "[figures]" line.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fixtures/ftp_server.h"
#include "fixtures/host_process.h"
#include "fixtures/host_site.h"
#include "fixtures/local_file.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* kOutside = "OUTSIDE-UNCHANGED";

bool is_link(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec));
}

// One writer: the command, and the file it writes in its folder ("data/…" below the data
// folder, "site/…" below the site's local folder).
struct Writer {
  const char* name;
  const char* folder;
  const char* file;
  const char* cmd;
  const char* args;
};

void PrintTo(const Writer& w, std::ostream* out) {
  *out << w.name;
}

const Writer kWriters[] = {
    {"site list", "data", "sites.json", "site_save", R"({"site":{"id":"other","name":"Andere"}})"},
    {"sync history", "data/sync", "h-1.json", "sync_mark_same",
     R"({"siteId":"h-1","rels":["keep.txt"]})"},
    {"language template", "data/lang", "template.json.txt", "lang_template",
     R"({"strings":["Abbrechen"]})"},
    {"editor save", "site", "page.html", "file_write",
     R"({"siteId":"h-1","rel":"page.html","content":"neu"})"},
    {"local copy", "site/sub", "keep.txt", "copy_items",
     R"({"siteId":"h-1","from":"local","to":"local","items":[{"rel":"keep.txt","isDir":false}],)"
     R"("dest":"sub"})"},
};

// The temporary names a writer of `file` could be expected to pick: fixed endings, hidden or
// not, and names in the form of the random ones.
std::vector<std::string> guessable_names(const std::string& file) {
  std::vector<std::string> names;
  for (const char* ending : {".tmp", ".twpart", ".part", "~"}) {
    names.push_back(file + ending);
    names.push_back("." + file + ending);
  }
  for (const char* random : {"0123456789abcdef", "ffffffffffffffff", "00000000"}) {
    names.push_back("." + file + "." + random + ".tmp");
    names.push_back("." + file + "." + random + ".twpart");
  }
  return names;
}

class HostileFiles : public ::testing::TestWithParam<Writer> {
 protected:
  fs::path data() const { return xdg.path() / STAGEKEEPER_IDENTIFIER; }
  fs::path folder_of(const std::string& where) const {
    if (where.rfind("data", 0) == 0) return data() / fs::path(where).lexically_relative("data");
    return local.path() / fs::path(where).lexically_relative("site");
  }

  test::FtpServerProcess server;
  test::TempDir xdg, local, outside;
};

TEST_P(HostileFiles, LinksPlantedAtTemporaryNamesAreNeverWrittenThrough) {
  ASSERT_TRUE(server.running()) << server.error();
  const Writer& w = GetParam();
  test::put_dated(local.path() / "keep.txt", "keep");
  test::put_dated(server.home() / "keep.txt", "keep");
  test::put_dated(local.path() / "page.html", "alt");
  const fs::path folder = folder_of(w.folder);
  fs::create_directories(folder);
  // Every other planted link points at a file outside; the rest at outside names that a write
  // through them would create.
  std::vector<fs::path> planted, dangling;
  const fs::path victim = outside.path() / "victim";
  test::put_dated(victim, kOutside);
  int n = 0;
  for (const std::string& name : guessable_names(w.file)) {
    const fs::path to = n++ % 2 == 0 ? victim : outside.path() / ("created-" + std::to_string(n));
    if (to != victim) dangling.push_back(to);
    fs::create_symlink(to, folder / name);
    planted.push_back(folder / name);
  }

  test::HostProcess host({"XDG_DATA_HOME=" + xdg.path().string()});
  const json site = test::host_site("h-1", server, local.path());
  auto saved = host.call("site_save", site.dump());
  ASSERT_TRUE(saved && saved->contains("ok")) << (saved ? saved->dump() : "no answer");
  for (int round = 0; round < 3; ++round) {
    auto answer = host.call(w.cmd, w.args);
    ASSERT_TRUE(answer && answer->contains("ok")) << (answer ? answer->dump() : "no answer");
  }
  ASSERT_EQ(host.finish(), 0);  // after every job has ended

  int written_through = 0;
  if (test::read_text(victim) != kOutside) ++written_through;
  for (const fs::path& p : dangling) written_through += fs::exists(p) ? 1 : 0;
  EXPECT_EQ(written_through, 0);
  for (const fs::path& p : planted) EXPECT_TRUE(is_link(p)) << p << " was replaced";
  const fs::path target = folder / w.file;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << target;
  EXPECT_FALSE(test::read_text(target).empty()) << target;
  std::cout << "[figures] hostile files " << w.name << ": planted links " << planted.size()
            << ", refused " << planted.size() - written_through << ", written through "
            << written_through << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Writers, HostileFiles, ::testing::ValuesIn(kWriters),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == ' ' ? '_' : c;
                           return name;
                         });

TEST(HostileFolder, ADataFolderOpenToOthersIsPrivateAfterTheNextRun) {
  test::FtpServerProcess server;
  ASSERT_TRUE(server.running()) << server.error();
  test::TempDir xdg, local;
  const fs::path data = xdg.path() / STAGEKEEPER_IDENTIFIER;
  // What an earlier run left: every folder and file readable (some writable) by others.
  test::put_dated(data / "sites.json", "[]");
  test::put_dated(data / "sync" / "h-1.json", "{}");
  test::put_dated(data / "lang" / "template.json.txt", "{}");
  test::put_dated(data / "instance.lock", "");
  for (const char* folder : {"", "sync", "lang"}) fs::permissions(data / folder, fs::perms(0777));
  for (const char* file :
       {"sites.json", "sync/h-1.json", "lang/template.json.txt", "instance.lock"}) {
    fs::permissions(data / file, fs::perms(0666));
  }
  test::put_dated(local.path() / "keep.txt", "keep");
  test::put_dated(server.home() / "keep.txt", "keep");

  test::HostProcess host({"XDG_DATA_HOME=" + xdg.path().string()});
  const json site = test::host_site("h-1", server, local.path());
  ASSERT_NO_FATAL_FAILURE(
      test::call_all_ok(host, {{"site_save", site},
                               {"sync_mark_same", {{"siteId", "h-1"}, {"rels", {"keep.txt"}}}},
                               {"lang_template", {{"strings", {"Abbrechen"}}}}}));
  ASSERT_EQ(host.finish(), 0);

  int folders = 1, files = 0, open = 0;
  if ((test::mode_of(data) & 077) != 0) ++open;
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    const mode_t mode = test::mode_of(e.path());
    ++(e.is_directory() ? folders : files);
    if ((mode & 077) != 0) {
      ++open;
      ADD_FAILURE() << e.path() << " is open to others: " << std::oct << mode;
    }
  }
  EXPECT_EQ(open, 0);
  EXPECT_EQ(files, 4);
  std::cout << "[figures] hostile files data folder modes: folders " << folders << ", files "
            << files << ", open to others " << open << std::endl;
}

}  // namespace
}  // namespace sk
