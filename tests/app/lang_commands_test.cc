/*
 * Runs lang_list, lang_install and lang_template through the command harness and compares both
 * their JSON answers and the files they leave in the "lang" folder of the harness's data
 * directory. Packs reach that folder in two ways: put places one by hand, past the checks of an
 * install, while pick writes a source file elsewhere whose path then goes to lang_install. The
 * tests count on starting without a lang folder, because several end by asserting that a refused
 * call did not create one.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/file_write.h"
#include "core/json_reader.h"
#include "fixtures/command_harness.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture, and with it a new harness, for each test, so packs installed by one
// test do not show up in the listing of another.
class LangCommands : public ::testing::Test {
 protected:
  fs::path lang() const { return h.data_dir() / "lang"; }
  // ASSERT_TRUE in a helper leaves only the helper: a failed put marks the test as failed, but the
  // test body goes on to its next line.
  void put(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(create_dir_all(path.parent_path()));
    ASSERT_TRUE(write_file_atomic(path, text));
  }
  // A file outside the lang folder, as the user would pick it.
  std::string pick(const std::string& name, const std::string& text) {
    // "picked" lies beside "lang" and not in it, so a source file is not listed as a pack, and
    // writing one does not create the folder whose absence the refusal tests check.
    const fs::path p = h.data_dir() / "picked" / name;
    put(p, text);
    return p.string();
  }
  std::string ok(const std::string& command, const std::string& args) {
    return h.ok(command, args);
  }
  std::string err(const std::string& command, const std::string& args) {
    return h.err(command, args);
  }
  // Answers are JSON text, so an expected name carries its quotes: "\"fr\"" is the text fr.
  // Building the arguments with dump() escapes whatever the path contains.
  std::string install(const std::string& path) {
    return ok("lang_install", nlohmann::json{{"path", path}}.dump());
  }
  std::string install_error(const std::string& path) {
    return err("lang_install", nlohmann::json{{"path", path}}.dump());
  }
  test::CommandHarness h;
};

TEST_F(LangCommands, ListingWithoutFolderIsEmpty) {
  EXPECT_EQ(ok("lang_list", "{}"), "[]");
}

// Nine entries go into the folder and only fr.json may come back. The others each miss one
// condition (extension, type of "code", type of "strings", clean JSON, valid UTF-8, being a file),
// and one bad entry must not make the whole listing fail.
TEST_F(LangCommands, ListingKeepsOnlyLowerCaseJsonFilesThatHoldAPack) {
  const std::string pack = R"({"strings":{"b":"B","a":"A"},"code":"fr","extra":1})";
  put(lang() / "fr.json", pack);
  put(lang() / "de.JSON", R"({"code":"de","strings":{}})");  // upper-case extension
  put(lang() / ".json", R"({"code":"x","strings":{}})");     // no extension at all
  put(lang() / "template.json.txt", R"({"code":"xx","strings":{}})");
  put(lang() / "num.json", R"({"code":5,"strings":{}})");      // code not a text
  put(lang() / "arr.json", R"({"code":"a","strings":[]})");    // strings not an object
  put(lang() / "bad.json", R"({"code":"a","strings":{}} x)");  // trailing text
  // The lone byte E9 is not valid UTF-8. This needs an ordinary literal, since a raw string would
  // keep the backslash escape as plain characters.
  put(lang() / "latin1.json", "{\"code\":\"l\",\"strings\":{\"\xe9\":\"\"}}");
  // A directory whose name passes the extension check, so the name alone cannot decide what is
  // read.
  ASSERT_TRUE(create_dir_all(lang() / "folder.json"));
  // Members come in name order, "strings" included.
  EXPECT_EQ(ok("lang_list", "{}"), R"([{"code":"fr","extra":1,"strings":{"a":"A","b":"B"}}])");
}

// The listing asks only that "code" is a text; the rule on its characters belongs to lang_install.
// The space in "a b" therefore does not hide a pack that was put there by hand.
TEST_F(LangCommands, ListingKeepsHandPlacedPacksWithCodesThatInstallRefuses) {
  put(lang() / "blank.json", R"({"code":"a b","strings":{}})");
  EXPECT_EQ(ok("lang_list", "{}"), R"([{"code":"a b","strings":{}}])");
}

TEST_F(LangCommands, InstallStoresTheFileByteForByteAndAnswersItsName) {
  // The uneven spacing, the line break inside the object and the newline at the end would be lost
  // if the pack were parsed and written out again. The installed file is named after the code,
  // pt-BR.json, not after the picked pt.json.
  const std::string text = "{ \"code\": \"pt-BR\", \"name\": \"Português\",\n \"strings\": {} }\n";
  EXPECT_EQ(install(pick("pt.json", text)), "\"Português\"");
  EXPECT_EQ(read_file(lang() / "pt-BR.json").value(), text);
  EXPECT_EQ(ok("lang_list", "{}"), R"([{"code":"pt-BR","name":"Português","strings":{}}])");
}

// A "name" of 7 is not a text, so the code is answered in its place; an empty name is a text and
// is answered as it is. Three installs with the code "fr" leave a single file, the last one
// written.
TEST_F(LangCommands, InstallReplacesAPackOfTheSameCodeAndAnswersTheCodeWithoutATextName) {
  install(pick("a.json", R"({"code":"fr","name":"Alt","strings":{"a":"1"}})"));
  EXPECT_EQ(install(pick("b.json", R"({"code":"fr","name":7,"strings":{}})")), "\"fr\"");
  EXPECT_EQ(read_file(lang() / "fr.json").value(), R"({"code":"fr","name":7,"strings":{}})");
  EXPECT_EQ(install(pick("c.json", R"({"code":"fr","name":"","strings":{}})")), "\"\"");
  EXPECT_EQ(test::file_names(lang()), std::vector<std::string>{"fr.json"});
}

TEST_F(LangCommands, InstallRefusesBadPacksAndWritesNothing) {
  // `why` only labels a failure. The case {"code":1} has no "strings" either, so its expected
  // message pins the order of the checks: code first, then strings.
  struct Case {
    const char* why;
    const char* text;
    const char* message;
  } cases[] = {
      {"not an object", R"(["code"])", "Sprachpaket ohne gültigen «code»"},
      {"no code", R"({"strings":{}})", "Sprachpaket ohne gültigen «code»"},
      {"code a number", R"({"code":5,"strings":{}})", "Sprachpaket ohne gültigen «code»"},
      {"empty code", R"({"code":"","strings":{}})", "Sprachpaket ohne gültigen «code»"},
      {"underscore", R"({"code":"pt_BR","strings":{}})", "Sprachpaket ohne gültigen «code»"},
      {"path in code", R"({"code":"../x","strings":{}})", "Sprachpaket ohne gültigen «code»"},
      {"non-ASCII letter", R"({"code":"fré","strings":{}})", "Sprachpaket ohne gültigen «code»"},
      {"both wrong: code first", R"({"code":1})", "Sprachpaket ohne gültigen «code»"},
      {"strings an array", R"({"code":"fr","strings":[]})", "Sprachpaket ohne «strings»"},
      {"no strings", R"({"code":"fr"})", "Sprachpaket ohne «strings»"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install_error(pick("p.json", c.text)), c.message) << c.why;
  }
  // After all the refusals not even the folder exists, so the checks have to come before the
  // folder is created.
  EXPECT_FALSE(fs::exists(lang()));
}

TEST_F(LangCommands, InstallReportsUnreadableFilesAndInvalidJsonWithTheReadersText) {
  const std::string missing = (h.data_dir() / "nope.json").string();
  EXPECT_EQ(install_error(missing), missing + ": No such file or directory (os error 2)");
  const std::string latin1 = pick("l.json", "{\"code\":\"\xe9\"}");
  EXPECT_EQ(install_error(latin1), latin1 + ": stream did not contain valid UTF-8");
  const std::string bom = pick("bom.json", "\xef\xbb\xbf{\"code\":\"fr\",\"strings\":{}}");
  EXPECT_EQ(install_error(bom).rfind("Ungültiges JSON: ", 0), 0u);
  EXPECT_NE(install_error(bom).find("line 1 column 1"), std::string::npos);
}

TEST_F(LangCommands, AFailedWriteKeepsThePackItWouldReplace) {
  // Both files are written before the limit is set, since pick and the first install write to disk
  // too and would fail under it.
  install(pick("a.json", R"({"code":"fr","strings":{"a":"1"}})"));
  const std::string bigger = pick("b.json", R"({"code":"fr","strings":{"a":"a longer text"}})");
  // A limit on the size of written files makes the write fail once its temporary file exists.
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails with
  // EFBIG, the error 27 expected below.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  // 16 bytes is less than the new pack needs. Only the soft limit is lowered; an unprivileged
  // process could not raise the hard limit again, and the old value has to come back.
  const struct rlimit small = {16, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The answer is kept in a variable so that limit and signal handler are restored before any
  // check runs or reads a result.
  const std::string message = install_error(bigger);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(message, "File too large (os error 27)");
  EXPECT_EQ(read_file(lang() / "fr.json").value(), R"({"code":"fr","strings":{"a":"1"}})");
  // A single name in the folder also shows that the temporary file of the failed write was
  // removed.
  EXPECT_EQ(test::file_names(lang()), std::vector<std::string>{"fr.json"});
}

// "ä" starts with the byte C3, above all ASCII letters, so it sorts after "b" although a German
// word list would put it near "a". The second "a" is dropped, and the quote inside the text is
// escaped.
TEST_F(LangCommands, TemplateListsEachTextOnceInByteOrderAndAnswersItsPath) {
  const std::string path = ok("lang_template", R"({"strings":["b","ä\"x","a","a"]})");
  const fs::path file = lang() / "template.json.txt";
  EXPECT_EQ(path, nlohmann::json(file.string()).dump());
  EXPECT_EQ(read_file(file).value(),
            "{\n  \"code\": \"xx\",\n  \"name\": \"Neue Sprache\",\n  \"strings\": {\n"
            "    \"a\": \"\",\n    \"b\": \"\",\n    \"ä\\\"x\": \"\"\n  }\n}");
}

TEST_F(LangCommands, TemplateOfNoTextsHasAnEmptyStringsObject) {
  ok("lang_template", R"({"strings":[]})");
  EXPECT_EQ(read_file(lang() / "template.json.txt").value(),
            "{\n  \"code\": \"xx\",\n  \"name\": \"Neue Sprache\",\n  \"strings\": {}\n}");
  // The content would pass as a pack, with a text as code and an object as strings; it is the name
  // ending in .json.txt that keeps it out of the listing.
  EXPECT_EQ(ok("lang_list", "{}"), "[]") << "the template is no pack";
}

TEST_F(LangCommands, MissingArgumentsAreRefusedBeforeTheBodyRuns) {
  EXPECT_EQ(err("lang_install", "{}"),
            "invalid args `path` for command `lang_install`: command lang_install missing "
            "required key path");
  // A text where a list is expected is refused like a missing key. Only the start of the message
  // is compared.
  EXPECT_EQ(err("lang_template", R"({"strings":"a"})").rfind("invalid args `strings`", 0), 0u);
  EXPECT_FALSE(fs::exists(lang()));
}

TEST_F(LangCommands, InstallRefusesOversizedPacksLongTextsAndFilesThatAreNotRegular) {
  const std::string long_text(5000, 'x');
  const std::string sparse = pick("big.json", "");
  // 5 << 20 is 5,242,880 bytes. truncate extends the empty file without writing data, so the test
  // gets a large size at almost no cost on disk.
  ASSERT_EQ(::truncate(sparse.c_str(), 5 << 20), 0);  // larger than a pack may be, no data
  const std::string pipe = (h.data_dir() / "picked" / "pipe.json").string();
  // Opening a pipe for reading normally blocks until a writer opens it, and none ever does here.
  // The kind of file has to be found out without such an open, or the test hangs.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string zero = (h.data_dir() / "picked" / "zero.json").string();
  // A device reports no useful size, so a bound on the file size alone would not stop a read that
  // never reaches an end. The link must be followed for the check to see the device.
  fs::create_symlink("/dev/zero", zero);
  const struct {
    const char* why;
    std::string path;
    std::string error;
  } cases[] = {
      {"a sparse file beyond the size bound", sparse, "Sprachpaket ist zu groß"},
      {"a key beyond the text bound",
       pick("k.json", R"({"code":"k","strings":{")" + long_text + R"(":"x"}})"),
       "Sprachpaket enthält einen zu langen Text"},
      {"a translation beyond the text bound",
       pick("t.json", R"({"code":"t","strings":{"x":")" + long_text + R"("}})"),
       "Sprachpaket enthält einen zu langen Text"},
      {"a named pipe, which never answers", pipe, pipe + ": Keine reguläre Datei"},
      {"a link to a device, which never ends", zero, zero + ": Keine reguläre Datei"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(install_error(c.path), c.error);
  }
  EXPECT_FALSE(fs::exists(lang()));
}

// These packs are placed by hand, so the listing has to apply the bounds on file size and text
// length itself. It skips what breaks them and still answers the pack that fits.
TEST_F(LangCommands, ListingPassesOverInstalledPacksBeyondTheBounds) {
  put(lang() / "fr.json", R"({"code":"fr","strings":{"a":")" + std::string(5000, 'x') + R"("}})");
  put(lang() / "big.json", "");
  ASSERT_EQ(::truncate((lang() / "big.json").c_str(), 5 << 20), 0);
  put(lang() / "it.json", R"({"code":"it","strings":{"{a}{b}{c}{d}{e}{f}!":"?"}})");
  // Adjacent placeholders are fine: the page matches them in linear time.
  EXPECT_EQ(ok("lang_list", "{}"), R"([{"code":"it","strings":{"{a}{b}{c}{d}{e}{f}!":"?"}}])");
}

}  // namespace
}  // namespace sk
