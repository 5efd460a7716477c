// export_sites, import_sites, import_folders and import_dreamweaver through the dispatcher.
#include "app/exchange_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "core/base64.h"
#include "core/file_write.h"
#include "core/json_reader.h"
#include "exchange/export_crypto.h"
#include "exchange/export_envelope.h"
#include "exchange/import_file.h"
#include "exchange_files.h"
#include "fixtures/command_harness.h"
#include "fixtures/ftp_server_fake.h"
#include "ftp/pools.h"
#include "master/master_state.h"
#include "secrets/memory_store.h"

namespace sk {
namespace {

// Runs the export and import commands through a command harness whose passwords sit in an
// in-memory store, and checks the reply, the site list in memory, the stored passwords and the
// files in the data folder. Most import tests give JSON entries to import_entries, which wraps
// them as a payload, encrypts them into a file and sends that file through import_sites. A test
// that expects an export to get past the master password calls unlock first. The list and the
// master state are shared with the commands, so they are touched under their own locks, mostly
// through the fixture's helpers.
constexpr const char* kPassword = "import-pw";

// An export file of `payload` with cheap costs, so the merge tests do not wait for Argon2.
std::string cheap_export(const std::string& payload) {
  ExportEnvelope e;
  e.kdf.salt = base64_encode("0123456789abcdef");
  // Argon2 accepts no less than 8 KiB per lane, so this is the lowest memory cost that can work.
  // Both costs must be set before the key is derived below, because the importer derives its key
  // from the values written in the envelope.
  e.kdf.m_cost = 8;
  e.kdf.t_cost = 1;
  // AES-GCM takes a 96-bit nonce, and this text is exactly 12 bytes long. A new text must keep
  // that length.
  const std::string nonce = "twelve-bytes";
  e.nonce = base64_encode(nonce);
  e.data =
      base64_encode(*seal_export_payload(*derive_export_key(kPassword, e.kdf), nonce, payload));
  return write_export_envelope(e);
}

std::string payload_of(const std::string& entries) {
  return R"({"exportedAt":"2026-12-21T18:00:00+01:00","sites":[)" + entries + "]}";
}

class ExchangeCommands : public ::testing::Test {
 protected:
  // The test and the store share one control object, so a flag set on it in the middle of a test
  // changes how the store behaves from then on. The member control is declared before h because h
  // is built from it.
  ExchangeCommands()
      : control(std::make_shared<MemoryStoreControl>()), h(make_memory_store(control)) {}

  nlohmann::json ok(const std::string& command, const nlohmann::json& args) {
    return h.ok_json(command, args.dump());
  }
  std::string err(const std::string& command, const nlohmann::json& args) {
    return h.err(command, args.dump());
  }
  // Opens the window in which exports are allowed, without setting or checking a master password.
  // The lock is held because the commands read the same state.
  void unlock() {
    MutexLock lock(h.state().master->lock);
    open_unlock_window(*h.state().master);
  }
  void add(Site site) {
    MutexLock lock(h.state().sites->lock);
    h.state().sites->sites.push_back(std::move(site));
  }
  // Returns a copy taken under the lock. It does not follow later commands, so a test calls this
  // again after each one.
  std::vector<Site> sites() {
    MutexLock lock(h.state().sites->lock);
    return h.state().sites->sites;
  }
  // An empty optional means there is no entry under the key, while an empty string means an entry
  // that holds no text. Some tests depend on that difference. A login's key is the site id, a
  // colon and the login id, as in "a-1:l-1".
  std::optional<std::string> secret(const std::string& key) {
    return read_password(*h.state().secrets, key);
  }
  // Writes an export file of `entries` and imports it.
  Result<std::string> import_entries(const std::string& entries) {
    const auto file = h.data_dir() / "in.twsites";
    // An EXPECT is used because an ASSERT returns without a value, which does not compile in a
    // function that returns a Result.
    EXPECT_TRUE(write_file_atomic(file, cheap_export(payload_of(entries))).ok());
    return h.call("import_sites",
                  nlohmann::json{{"path", file.string()}, {"password", kPassword}}.dump());
  }
  bool sites_file_written() { return std::filesystem::exists(h.data_dir() / "sites.json"); }

  std::shared_ptr<MemoryStoreControl> control;
  test::CommandHarness h;
};

Site named(const char* id, const char* name, const char* path = "") {
  Site s;
  s.id = id;
  s.name = name;
  s.localPath = path;
  return s;
}

// The refusal is checked in two states: when no window was ever opened, and when one has run out.
// The password has the eight characters an export asks for, so the master password is the reason
// for the error both times.
TEST_F(ExchangeCommands, ExportIsRefusedWhileTheMasterPasswordIsLocked) {
  const auto file = h.data_dir() / "out.twsites";
  EXPECT_EQ(
      err("export_sites",
          {{"ids", nlohmann::json::array()}, {"path", file.string()}, {"password", "12345678"}}),
      "Master-Passwort erforderlich");
  EXPECT_FALSE(std::filesystem::exists(file));
  {
    MutexLock lock(h.state().master->lock);
    // The end of the window is put one second before the state's own clock, which gives an expired
    // window without waiting.
    h.state().master->unlocked_until = h.state().master->now() - std::chrono::seconds(1);
  }
  EXPECT_EQ(
      err("export_sites",
          {{"ids", nlohmann::json::array()}, {"path", file.string()}, {"password", "12345678"}}),
      "Master-Passwort erforderlich");
}

TEST_F(ExchangeCommands, ExportWritesChosenSitesInListOrderAndImportBringsThemBack) {
  Site alpha = named("a-1", "alpha", "/srv/alpha");
  alpha.logins = {Login{"l-1", "Panel", "", "", "", true}};
  add(alpha);
  add(named("b-1", "Beta", "/srv/beta"));
  add(named("c-1", "gamma"));
  // The site's own password is stored under its id and the login's under "a-1:l-1". Both have to
  // travel in the export file and come out under the same keys on the other side.
  ASSERT_TRUE(store_password(*h.state().secrets, "a-1", "ftp-a").ok());
  ASSERT_TRUE(store_password(*h.state().secrets, "a-1:l-1", "panel-a").ok());
  unlock();
  const auto file = h.data_dir() / "out.twsites";
  // Four ids are asked for, but "b-1" appears twice and "nope" matches no site, so two sites are
  // written. They come out as alpha, then Beta, which is the order of the list and not that of the
  // request.
  auto count = ok(
      "export_sites",
      {{"ids", {"b-1", "a-1", "b-1", "nope"}}, {"path", file.string()}, {"password", "export-pw"}});
  EXPECT_EQ(count, 2);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask removes the file type bits from st_mode, leaving the permissions: read and write for
  // the owner, nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  auto payload = open_export_text(*read_file(file), "export-pw");
  ASSERT_TRUE(payload.ok()) << payload.error();
  ASSERT_EQ(payload->sites.size(), 2u);
  EXPECT_EQ(payload->sites[0].site.name, "alpha");
  EXPECT_EQ(payload->sites[1].site.name, "Beta");

  test::CommandHarness other;  // another installation with its own store
  auto result = other.call(
      "import_sites", nlohmann::json{{"path", file.string()}, {"password", "export-pw"}}.dump());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, R"({"added":2,"updated":0,"skipped":0})");
  EXPECT_EQ(read_password(*other.state().secrets, "a-1"), "ftp-a");
  EXPECT_EQ(read_password(*other.state().secrets, "a-1:l-1"), "panel-a");
  auto list = *parse_json(*other.call("sites_list", "{}"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "a-1");
  EXPECT_EQ(list[0]["hasPassword"], true);
  EXPECT_EQ(list[0]["logins"][0]["hasPassword"], true);
  // The imported password belongs in the credential store, so its text must not turn up in the
  // saved site list.
  EXPECT_EQ(read_file(other.data_dir() / "sites.json")->find("ftp-a"), std::string::npos);
}

// Three exports fail for different reasons: a password of four characters, a path that is a
// folder, and a path whose parent does not exist. The first names the password rule; the other two
// start with the path and end with the system's error.
TEST_F(ExchangeCommands, FailedExportLeavesAnEarlierFileAndNamesThePath) {
  unlock();
  const auto file = h.data_dir() / "keep.twsites";
  ASSERT_TRUE(write_file_atomic(file, "earlier").ok());
  EXPECT_EQ(err("export_sites",
                {{"ids", nlohmann::json::array()}, {"path", file.string()}, {"password", "kurz"}}),
            "Das Export-Passwort muss mindestens 8 Zeichen lang sein");
  EXPECT_EQ(*read_file(file), "earlier");
  const auto dir = h.data_dir().string();
  EXPECT_EQ(err("export_sites",
                {{"ids", nlohmann::json::array()}, {"path", dir}, {"password", "12345678"}}),
            dir + ": Is a directory (os error 21)");
  const std::string missing = dir + "/no/such.twsites";
  EXPECT_EQ(err("export_sites",
                {{"ids", nlohmann::json::array()}, {"path", missing}, {"password", "12345678"}}),
            missing + ": No such file or directory (os error 2)");
  // The one entry is keep.twsites, so the failed exports left no partly written or temporary file
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.data_dir()), {}), 1);

  // A successful export replaces the earlier file, which was readable by others, with one
  // only its owner can read.
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(
      ok("export_sites",
         {{"ids", nlohmann::json::array()}, {"path", file.string()}, {"password", "12345678"}}),
      0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // An export of no sites returns 0 but still writes a complete envelope, which shows that the
  // text "earlier" is gone.
  EXPECT_TRUE(parse_export_envelope(*read_file(file)).ok());
}

TEST_F(ExchangeCommands, ImportMatchesByIdThenByNormalisedFolder) {
  Site shop = named("shop-1", "Shop", "c:\\web\\shop");
  shop.hasPassword = true;
  add(shop);
  ASSERT_TRUE(store_password(*h.state().secrets, "shop-1", "old-secret").ok());
  add(named("keep-1", "Keep", "/srv/keep"));
  // Of the four entries, the first finds shop-1 by folder: " C:/Web/Shop/ " and "c:\web\shop" are
  // equal once spaces, case, slash direction and the last slash are evened out. The second finds
  // keep-1 by id although its folder differs. The third is new, and the fourth then matches the
  // site the third has just added. That makes one added and three updated.
  auto r = import_entries(
      R"({"site":{"id":"foreign","name":"Shop neu","localPath":" C:/Web/Shop/ ","hasPassword":true},)"
      R"("loginPasswords":{}},)"
      R"({"site":{"id":"keep-1","name":"Keep 2","localPath":"/elsewhere"},"password":"",)"
      R"("loginPasswords":{}},)"
      R"({"site":{"id":"new-1","name":"Neu","logins":[{"id":"l"}]},"password":"pw-new",)"
      R"("loginPasswords":{"l":"","other":"x"}},)"
      R"({"site":{"id":"new-1","name":"Neu 2"},"loginPasswords":{}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, R"({"added":1,"updated":3,"skipped":0})");
  auto list = sites();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "keep-1");
  EXPECT_EQ(list[0].localPath, "/elsewhere");  // replaced whole, id kept
  EXPECT_EQ(list[1].id, "new-1");
  EXPECT_EQ(list[1].name, "Neu 2");  // the second entry of the same id replaced the first
  EXPECT_EQ(list[2].id, "shop-1");
  EXPECT_EQ(list[2].name, "Shop neu");
  EXPECT_TRUE(list[2].hasPassword);
  EXPECT_EQ(secret("shop-1"), "old-secret");  // nothing in the file: the stored one stays
  EXPECT_EQ(secret("new-1"), "pw-new");
  // An empty login password is stored as an empty entry. The password for "other" is dropped,
  // because the imported site has no login with that id.
  EXPECT_EQ(secret("new-1:l"), "");
  EXPECT_FALSE(secret("new-1:other"));
  // The site matched by folder keeps its own id, so nothing is stored under the id the file used.
  EXPECT_FALSE(secret("foreign"));
  // The replaced sites' pools were dropped, as after site_save.
  MutexLock lock(h.state().pools->lock);
  EXPECT_TRUE(h.state().pools->by_site.count("shop-1"));
  EXPECT_TRUE(h.state().pools->by_site.count("keep-1"));
}

TEST_F(ExchangeCommands, ReplacingASiteWithAnotherServerDropsItsStoredPassword) {
  // The file's record matches the stored site by folder; its server decides whether the
  // stored password still belongs to it.
  struct Case {
    const char* name;
    const char* server;    // the file record's host, port and user
    const char* password;  // the entry's "password" member, or ""
    // The expected entry under "shop-1" after the import; nullopt means the entry must be gone,
    // not merely empty.
    std::optional<std::string> secret_after;
    bool has_password_after;
  };
  // A change of host, port or user alone is enough to drop the stored password. A missing, empty
  // or null "password" member all count as no password in the file. The record says
  // "hasPassword":true each time, so the flag expected afterwards follows what is stored and not
  // what the file claims.
  const std::vector<Case> cases = {
      {"another host", R"("host":"new.example.test","port":21,"user":"u")", "", std::nullopt,
       false},
      {"another port", R"("host":"old.example.test","port":2121,"user":"u")", R"("password":"",)",
       std::nullopt, false},
      {"another user", R"("host":"old.example.test","port":21,"user":"v")", R"("password":null,)",
       std::nullopt, false},
      {"the same server", R"("host":"old.example.test","port":21,"user":"u")", "", "old-secret",
       true},
      {"another host with its own password", R"("host":"new.example.test","port":21,"user":"u")",
       R"("password":"new-secret",)", "new-secret", true},
  };
  for (const Case& c : cases) {
    {
      // Each case starts again from one stored site, because the import before it may have
      // replaced the server. The password is stored anew below for the same reason.
      MutexLock lock(h.state().sites->lock);
      h.state().sites->sites.clear();
    }
    Site shop = named("shop-1", "Shop", "/srv/shop");
    shop.host = "old.example.test";
    shop.port = 21;
    shop.user = "u";
    shop.hasPassword = true;
    add(shop);
    ASSERT_TRUE(store_password(*h.state().secrets, "shop-1", "old-secret").ok());
    // The pieces must join into one valid entry: the server text ends the site object, and a
    // password member brings its own trailing comma, so leaving it empty still gives correct JSON.
    auto r = import_entries(std::string(R"({"site":{"id":"foreign","name":"Shop","localPath":)"
                                        R"("/srv/shop","hasPassword":true,)") +
                            c.server + "}," + c.password + R"("loginPasswords":{}})");
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    EXPECT_EQ(*r, R"({"added":0,"updated":1,"skipped":0})") << c.name;
    EXPECT_EQ(secret("shop-1"), c.secret_after) << c.name;
    ASSERT_EQ(sites().size(), 1u);
    EXPECT_EQ(sites()[0].hasPassword, c.has_password_after) << c.name;
  }
}

TEST_F(ExchangeCommands, AfterAnImportThatMovesASiteTheNextListingSendsNoOldPassword) {
  test::FakeFtpServer fake;
  Site shop = named("shop-1", "Shop", "/srv/shop");
  shop.host = "127.0.0.2";
  shop.user = "u";
  shop.hasPassword = true;
  add(shop);
  ASSERT_TRUE(store_password(*h.state().secrets, "shop-1", "old-secret").ok());
  auto r = import_entries(R"({"site":{"id":"shop-1","name":"Shop","localPath":"/srv/shop",)"
                          R"("host":"127.0.0.1","port":)" +
                          std::to_string(fake.port()) +
                          R"(,"user":"u","passive":true,"hasPassword":true},"loginPasswords":{}})");
  ASSERT_TRUE(r.ok()) << r.error();
  (void)h.call("remote_list", R"({"siteId":"shop-1","rel":""})");
  // The result of the listing does not matter here; what the server received does. Exactly one
  // PASS line with nothing after it means a login was tried without the old password.
  std::vector<std::string> passes;
  for (const std::string& line : fake.transcript())
    if (line.rfind("PASS", 0) == 0) passes.push_back(line);
  EXPECT_EQ(passes, std::vector<std::string>{"PASS "});
  // The fake server is local to this test and goes away before the harness does, so background
  // tasks that may still use it have to end first.
  h.app().tasks->wait_idle();
}

TEST_F(ExchangeCommands, IdsThatCannotNameACredentialGetNewOnes) {
  add(named("own-1", "Own", "/srv/own"));
  // "__master__" is not accepted as an id, but its folder matches own-1, so that site is updated
  // and gets "p1". A colon separates site and login in a key, so "a:b" is not accepted either. The
  // two empty ids do not match each other and become two sites, which gives three added and one
  // updated.
  auto r = import_entries(
      R"({"site":{"id":"__master__","name":"Own","localPath":"/srv/own"},"password":"p1",)"
      R"("loginPasswords":{}},)"
      R"({"site":{"id":"a:b","name":"Colon"},"password":"p2","loginPasswords":{}},)"
      R"({"site":{"id":"","name":"Empty"},"loginPasswords":{}},)"
      R"({"site":{"id":"","name":"Empty 2"},"loginPasswords":{}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, R"({"added":3,"updated":1,"skipped":0})");
  auto list = sites();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].id, "own-1");
  EXPECT_EQ(secret("own-1"), "p1");
  EXPECT_FALSE(secret("__master__"));
  EXPECT_FALSE(secret("a:b"));
  // A new id is 36 characters long, the length of a UUID in text form. The order is Colon, Empty,
  // Empty 2, Own, so the first three are the added sites.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list[static_cast<size_t>(i)].id.size(), 36u);
  EXPECT_EQ(secret(list[0].id), "p2");  // "Colon" sorts first
  EXPECT_NE(list[1].id, list[2].id);
}

TEST_F(ExchangeCommands, FailedCredentialWriteKeepsEarlierEntriesSortedAndUnsaved) {
  add(named("z-1", "zeta"));
  // From here on the store refuses writes. "a-1" has no password to write and is added, "b-1"
  // fails on its password, and the import ends there without reaching "c-1".
  control->fail_writes = true;
  auto r =
      import_entries(R"({"site":{"id":"a-1","name":"alpha"},"loginPasswords":{}},)"
                     R"({"site":{"id":"b-1","name":"beta"},"password":"pw","loginPasswords":{}},)"
                     R"({"site":{"id":"c-1","name":"gamma"},"loginPasswords":{}})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "Passwort speichern fehlgeschlagen: Platform secure storage failure: Write refused by "
            "the store");
  auto list = sites();
  ASSERT_EQ(list.size(), 2u);
  // "a-1" was added after "z-1" but stands before it, so the list is sorted even when the import
  // fails.
  EXPECT_EQ(list[0].id, "a-1");
  EXPECT_EQ(list[1].id, "z-1");
  EXPECT_FALSE(sites_file_written());
}

TEST_F(ExchangeCommands, RefusedFilesChangeNothing) {
  add(named("s-1", "Site"));
  const auto file = h.data_dir() / "in.twsites";
  ASSERT_TRUE(write_file_atomic(file, cheap_export(payload_of(""))).ok());
  EXPECT_EQ(err("import_sites", {{"path", file.string()}, {"password", "falsch"}}),
            "Falsches Passwort oder beschädigte Datei");
  const std::string missing = (h.data_dir() / "missing.twsites").string();
  // The error is about the path although the password is empty, so an unreadable file is reported
  // before the password counts.
  EXPECT_EQ(err("import_sites", {{"path", missing}, {"password", ""}}),
            missing + ": No such file or directory (os error 2)");
  // The byte 0xff never occurs in valid UTF-8, so the file is refused as text before its JSON is
  // looked at.
  ASSERT_TRUE(write_file_atomic(file, "{\"format\":\"\xff\"}").ok());
  EXPECT_EQ(err("import_sites", {{"path", file.string()}, {"password", ""}}),
            file.string() + ": stream did not contain valid UTF-8");
  EXPECT_EQ(sites().size(), 1u);
  EXPECT_FALSE(sites_file_written());

  // An import with no entries is a success and still saves the list, unlike the refused files
  // above.
  auto empty = import_entries("");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(*empty, R"({"added":0,"updated":0,"skipped":0})");
  EXPECT_TRUE(sites_file_written());
}

// The hostile kinds of import file, each made at a path.
void make_pipe(const std::filesystem::path& at) {
  // Opening a pipe for reading waits until someone opens it for writing, and nobody does here. A
  // failed ASSERT in this helper leaves the helper, not the test that called it.
  ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
}
void make_device_link(const std::filesystem::path& at) {
  // The link has an ordinary name but leads to a character device that supplies zeros without end,
  // so a check of the link's target is what finds it out.
  std::filesystem::create_symlink("/dev/zero", at);
}
void make_sparse(const std::filesystem::path& at) {
  std::ofstream(at).close();
  // One byte over the limit is the smallest size that must be refused.
  std::filesystem::resize_file(at, kMaxImportFileBytes + 1);  // no data, just its length
}

TEST_F(ExchangeCommands, ImportFilesThatAreNotRegularOrTooLargeAreRefusedAtOnce) {
  test::TempDir prefix;
  const auto dir = h.data_dir() / "picked";
  std::filesystem::create_directories(dir);
  const struct {
    const char* why;
    void (*make)(const std::filesystem::path&);
    std::string error;  // after the path, when it starts with ": "
  } cases[] = {
      {"a named pipe never answers", make_pipe, ": Keine reguläre Datei"},
      {"a device never ends", make_device_link, ": Keine reguläre Datei"},
      {"a file beyond the bound", make_sparse, "Importdatei ist zu groß"},
  };
  const char* old = std::getenv("WINEPREFIX");
  // The value is copied because setenv may invalidate the pointer that getenv returned. The
  // pointer itself is later used just to tell whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("WINEPREFIX", prefix.path().c_str(), 1);
  const auto reg = prefix.path() / "user.reg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // An expected error that starts with ": " is preceded by the path in the real message; the
    // size error stands alone. Inside this loop the name hides the helper function named().
    const bool named = c.error.starts_with(": ");
    const auto file = dir / "in.twsites";
    // The name is reused for each case, and neither mkfifo nor create_symlink replaces an existing
    // entry. Removing a symlink leaves its target alone.
    std::filesystem::remove(file);
    c.make(file);
    // The time limit matters because a command that really opened the pipe or read the device to
    // its end would never answer.
    auto imported =
        h.call("import_sites", nlohmann::json{{"path", file}, {"password", kPassword}}.dump(),
               std::chrono::seconds(10));
    ASSERT_FALSE(imported.ok()) << *imported;
    EXPECT_EQ(imported.error(), (named ? file.string() : "") + c.error);
    std::filesystem::remove(reg);
    // The same kind of file now takes the place of the Wine registry, so both import commands are
    // held to the same checks.
    c.make(reg);
    auto dreamweaver = h.call("import_dreamweaver", "{}", std::chrono::seconds(10));
    ASSERT_FALSE(dreamweaver.ok()) << *dreamweaver;
    EXPECT_EQ(dreamweaver.error(), (named ? reg.string() : "") + c.error);
  }
  if (old)
    setenv("WINEPREFIX", saved.c_str(), 1);
  else
    unsetenv("WINEPREFIX");
  const auto pipe = dir / "pipe";
  make_pipe(pipe);
  EXPECT_EQ(err("import_folders", {{"root", pipe.string()}}),
            pipe.string() + ": Not a directory (os error 20)");
  EXPECT_TRUE(sites().empty());
  EXPECT_FALSE(sites_file_written());
}

TEST_F(ExchangeCommands, ImportsRefuseSitesWhoseValuesHoldControlCharacters) {
  // The raw strings pass the escapes on to JSON, so the control characters appear when the
  // importer decodes them: a newline in the host, a NUL in the user, DEL in the local path and ESC
  // in the remote path. Each skips its own site and the rest of the file still counts, so one is
  // added and four are skipped.
  auto r = import_entries(
      R"({"site":{"id":"a","name":"A","localPath":"/srv/a","host":"ok.test"},"loginPasswords":{}},)"
      R"({"site":{"id":"b","name":"B","localPath":"/srv/b","host":"x\ny"},"loginPasswords":{}},)"
      R"({"site":{"id":"c","name":"C","localPath":"/srv/c","user":"u\u0000v"},"loginPasswords":{}},)"
      R"({"site":{"id":"d","name":"D","localPath":"/srv/\u007fd"},"loginPasswords":{}},)"
      R"({"site":{"id":"e","name":"E","localPath":"/srv/e","remotePath":"/\u001b"},"loginPasswords":{}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, R"({"added":1,"updated":0,"skipped":4})");
  ASSERT_EQ(sites().size(), 1u);
  EXPECT_EQ(sites()[0].id, "a");

  const auto root = h.data_dir() / "web";
  std::filesystem::create_directories(root / "fine");
  // This escape is C++, so the folder's name holds a real newline, which Linux file names may
  // contain.
  std::filesystem::create_directories(root / "new\nline");
  EXPECT_EQ(ok("import_folders", {{"root", root.string()}}),
            nlohmann::json::parse(R"({"added":1,"updated":0,"skipped":1})"));
}

TEST_F(ExchangeCommands, FolderImportAddsPlainSubfoldersOnce) {
  const auto root = h.data_dir() / "web";
  for (const char* d : {"shop", "Blog", ".git", "_old", "covered/htdocs", "target"})
    std::filesystem::create_directories(root / d);
  std::filesystem::create_directory_symlink(root / "target", root / "link");
  std::ofstream(root / "file.txt") << "x";
  // "covered" counts as known because a site already points to a folder inside it, and "target"
  // because "/TARGET/" is equal after evening out case and the last slash. The site on the root
  // itself does not cover the folders below it.
  add(named("cov", "Covered", (root / "covered" / "htdocs").c_str()));
  add(named("tgt", "Target", (root.string() + "/TARGET/").c_str()));
  add(named("root", "Root", root.c_str()));

  auto first = ok("import_folders", {{"root", root.string()}});
  // Blog and shop are added; covered and target are skipped. The names starting with a dot or
  // underscore, the symlink and the plain file are not counted at all.
  EXPECT_EQ(first, nlohmann::json::parse(R"({"added":2,"updated":0,"skipped":2})"));
  auto list = sites();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].name, "Blog");
  const Site& shop = list[3];  // Blog, Covered, Root, shop, Target
  EXPECT_EQ(shop.name, "shop");
  EXPECT_EQ(shop.host, "shop");
  EXPECT_EQ(shop.localPath, root.string() + "/shop");
  EXPECT_EQ(shop.port, 21);
  EXPECT_TRUE(shop.passive);
  EXPECT_EQ(shop.source, "folder");
  // On the second run the two new sites are known as well, so the skipped count rises from 2 to 4.
  // The slash at the end of the root makes no difference.
  EXPECT_EQ(ok("import_folders", {{"root", root.string() + "/"}}),
            nlohmann::json::parse(R"({"added":0,"updated":0,"skipped":4})"));

  const std::string missing = (h.data_dir() / "nope").string();
  // The first import wrote this file, so it is removed to let the check below show that the failed
  // import writes none.
  std::filesystem::remove(h.data_dir() / "sites.json");
  EXPECT_EQ(err("import_folders", {{"root", missing}}),
            missing + ": No such file or directory (os error 2)");
  EXPECT_FALSE(sites_file_written());
}

// An export needs the passwords it carries: a keyring that cannot be read fails it in the
// keyring's words, and no file is written that would lose them on its import.
TEST_F(ExchangeCommands, AnUnreadableKeyringFailsTheExportAndWritesNoFile) {
  add(named("a-1", "alpha"));
  ASSERT_TRUE(store_password(*h.state().secrets, "a-1", "ftp-a").ok());
  unlock();
  const auto file = h.data_dir() / "out.twsites";
  const nlohmann::json args = {
      {"ids", {"a-1"}}, {"path", file.string()}, {"password", "export-pw"}};
  // The store was filled and the window opened beforehand, so the keyring is the one thing that
  // can fail. The flags are set one at a time to tell the two errors apart.
  control->locked = true;
  EXPECT_EQ(err("export_sites", args), "Schlüsselbund gesperrt");
  control->locked = false;
  control->unreachable = true;
  EXPECT_EQ(err("export_sites", args),
            std::string(kKeyringUnreachablePrefix) + std::string(kMemoryStoreUnreachableDetail));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The imports write the list before it replaces the one in memory: a failed write leaves the
// list as it was.
TEST_F(ExchangeCommands, AnImportWhoseListCannotBeWrittenLeavesTheListAsItWas) {
  add(named("s-1", "Site"));
  const auto root = h.data_dir() / "web";
  std::filesystem::create_directories(root / "shop");
  // Just the state's data folder is redirected. import_entries still writes its file through
  // h.data_dir(), so both imports get as far as saving the list and fail there.
  h.state().data_dir = h.data_dir() / "blocked";
  std::ofstream(h.state().data_dir) << "x";  // a file where the data folder should be
  EXPECT_EQ(err("import_folders", {{"root", root.string()}}), "File exists (os error 17)");
  auto import = import_entries(R"({"site":{"id":"n-1","name":"new"},"loginPasswords":{}})");
  ASSERT_FALSE(import.ok());
  EXPECT_EQ(import.error(), "File exists (os error 17)");
  auto list = sites();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "s-1");
}

TEST_F(ExchangeCommands, DreamweaverImportReadsTheWinePrefixAndCompletesKnownSites) {
  test::TempDir prefix;
  std::filesystem::create_directories(prefix.path() / "dosdevices");
  std::filesystem::create_directories(prefix.path() / "drive_c");
  // A Wine prefix maps drive letters through links in dosdevices. The relative target is resolved
  // from that folder, so it leads to the prefix's own drive_c.
  std::filesystem::create_directory_symlink("../drive_c", prefix.path() / "dosdevices" / "c:");
  std::filesystem::copy_file(test::exchange_data("user.reg"), prefix.path() / "user.reg");
  // This site has a user but no host. The import fills in the missing host and leaves the user
  // "blogger" as it is.
  Site blog = named("blog-1", "Mein Blog", "d:/web/blog");
  blog.user = "blogger";
  add(blog);
  const char* old = std::getenv("WINEPREFIX");
  const std::string saved = old ? old : "";
  setenv("WINEPREFIX", prefix.path().c_str(), 1);
  // All three calls run before any result is checked, because a failing ASSERT would leave the
  // test before WINEPREFIX is restored.
  auto first = h.call("import_dreamweaver", "{}");
  auto second = h.call("import_dreamweaver", "{}");
  setenv("WINEPREFIX", (prefix.path() / "missing").c_str(), 1);
  auto none = h.call("import_dreamweaver", "{}");
  if (old)
    setenv("WINEPREFIX", saved.c_str(), 1);
  else
    unsetenv("WINEPREFIX");

  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, R"({"added":2,"updated":1,"skipped":0})");
  ASSERT_TRUE(second.ok());
  // The two added sites and the completed one are now known with nothing left to fill in, so all
  // three are skipped.
  EXPECT_EQ(*second, R"({"added":0,"updated":0,"skipped":3})");
  ASSERT_TRUE(none.ok());
  // A prefix that does not exist is no error and counts as having no sites to import.
  EXPECT_EQ(*none, R"({"added":0,"updated":0,"skipped":0})");
  auto list = sites();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "blog-1");
  EXPECT_EQ(list[0].host, "blog.test:");
  EXPECT_EQ(list[0].user, "blogger");
  // The path on drive C has become a Linux path in drive_c itself, not one that goes through the
  // dosdevices link.
  EXPECT_EQ(list[2].localPath, (prefix.path() / "drive_c" / "Sites" / "Shop").string());
  EXPECT_TRUE(sites_file_written());
}

}  // namespace
}  // namespace sk
