/*
 * Checks how commands are found by name and how their arguments are read and refused. The
 * Dispatcher tests send whole calls through a CommandHarness of their own, while the Args tests
 * build an Args directly on a payload to reach single readers. Error texts are compared in full,
 * so any change of their wording shows up here.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include "app/command_args.h"
#include "core/json_reader.h"
#include "core/mutex.h"
#include "fixtures/command_harness.h"
#include "sites/site.h"

namespace sk {
namespace {

// A different case or a trailing blank makes a known name unknown. The correct spelling is checked
// too, as otherwise a dispatcher without any commands would pass the first two checks.
TEST(Dispatcher, NamesAreMatchedExactly) {
  test::CommandHarness h;
  EXPECT_TRUE(h.unknown("Sites_List"));
  EXPECT_TRUE(h.unknown("sites_list "));
  EXPECT_FALSE(h.unknown("sites_list"));
  EXPECT_EQ(command_not_found("Sites_List"), "Command Sites_List not found");
}

// The cases cover a missing key, a null and a wrong type. An array payload is expected to fail
// just like an object without the key.
TEST(Dispatcher, ArgumentErrorsNameTheFirstFailingKey) {
  test::CommandHarness h;
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"site_delete", "{}",
       "invalid args `id` for command `site_delete`: command site_delete missing required key id"},
      {"site_delete", "[]",
       "invalid args `id` for command `site_delete`: command site_delete missing required key id"},
      {"login_delete", "{}",
       "invalid args `siteId` for command `login_delete`: command login_delete missing required "
       "key siteId"},
      {"site_save", R"({"site":null})",
       "invalid args `site` for command `site_save`: invalid type: null, expected struct Site"},
      {"site_set_group", R"({"ids":"a","group":""})",
       "invalid args `ids` for command `site_set_group`: invalid type: string \"a\", expected a "
       "sequence"},
  };
  for (const auto& c : cases) {
    auto r = h.call(c.command, c.args);
    // Ends the whole test on an unexpected success, because the next line needs a result that
    // holds an error.
    ASSERT_FALSE(r.ok()) << c.command;
    EXPECT_EQ(r.error(), c.error);
  }
}

// A command on one site answers a bad argument before an unknown site, and the site's own
// errors before a NUL in any of its rels.
TEST(Dispatcher, SiteCommandsCheckTheirArgumentsThenTheSiteThenEachRel) {
  test::CommandHarness h;
  {
    // This site has an id but no local folder, so a command that needs the folder fails on it
    // while others get as far as their rels.
    Site folderless;
    folderless.id = "s1";
    // The enclosing braces release the lock before the first call below, so a command can take it
    // itself.
    MutexLock hold(h.state().sites->lock);
    h.state().sites->sites.push_back(folderless);
  }
  struct Case {
    const char* command;
    const char* args;
    const char* error;
    const char* why;
  } cases[] = {
      {"remote_delete", R"({"siteId":"none","rel":"a"})",
       "invalid args `isDir` for command `remote_delete`: command remote_delete missing required "
       "key isDir",
       "an argument before the site"},
      {"remote_mkdir", R"({"siteId":"none","rel":"a\u0000"})", "Site nicht gefunden",
       "the site before a NUL"},
      {"local_mkdir", R"({"siteId":"s1","rel":"a\u0000"})",
       "Ordner nicht gefunden: ", "the site's folder before a NUL"},
      {"remote_rename", R"({"siteId":"s1","from":"a","to":"b\u0000"})",
       "Invalid argument (os error 22)", "a NUL in the second rel"},
      {"sync_mark_same", R"({"siteId":"s1","rels":["a","b\u0000"]})",
       "Invalid argument (os error 22)", "a NUL in a list of rels"},
  };
  for (const auto& c : cases) {
    auto r = h.call(c.command, c.args);
    ASSERT_FALSE(r.ok()) << c.why;
    EXPECT_EQ(r.error(), c.error) << c.why;
  }
}

// A member that the command does not read causes no error, and a command without a result answers
// the JSON text null rather than an empty string.
TEST(Dispatcher, UnreadMembersAreIgnoredAndNoValueAnswersNull) {
  test::CommandHarness h;
  auto r = h.call("site_delete", R"({"id":"x","extra":[1,2,3]})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "null");
}

TEST(Args, ReadsEachKindWithItsTexts) {
  auto payload = parse_json(R"({"n":-1,"f":1.5,"ok":7,"t":null,"s":"","b":"yes"})");
  std::optional<nlohmann::json> p = *payload;
  const std::string cmd = "cancel_job";
  Args args(cmd, p, nullptr);
  // A negative integer has the right type but lies out of range, hence "invalid value"; the
  // fraction below is an "invalid type".
  EXPECT_EQ(args.number("n").error(),
            "invalid args `n` for command `cancel_job`: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(args.number("f").error(),
            "invalid args `f` for command `cancel_job`: invalid type: floating point `1.5`, "
            "expected u64");
  EXPECT_EQ(args.number("ok").value(), 7u);
  EXPECT_FALSE(args.optional_text("t").value().has_value());
  EXPECT_FALSE(args.optional_text("absent").value().has_value());
  // An empty string is a value of its own, unlike the null and the absent member above, which both
  // read as none.
  EXPECT_EQ(args.optional_text("s").value(), std::optional<std::string>(""));
  EXPECT_EQ(args.flag("b").error(),
            "invalid args `b` for command `cancel_job`: invalid type: string \"yes\", expected a "
            "boolean");
  // Args was built with a null state, which has to surface as an error and not as a null pointer.
  EXPECT_FALSE(args.state().ok());
}

// An empty optional stands for a bytes payload. Even optional_text fails on it, though the same
// reader gives none for an absent member.
TEST(Args, BytesPayloadCannotCarryNamedArguments) {
  std::optional<nlohmann::json> none;
  const std::string cmd = "site_delete";
  Args args(cmd, none, nullptr);
  EXPECT_EQ(args.text("id").error(),
            "invalid args `id` for command `site_delete`: command site_delete expected a value "
            "for key id but the IPC call used a bytes payload");
  EXPECT_FALSE(args.optional_text("password").ok());
}

// The counterpart to the bytes payload: an array is JSON but has no named members, so the optional
// argument counts as absent instead of failing.
TEST(Args, OptionalTextIsNoneWhenThePayloadIsNotAnObject) {
  std::optional<nlohmann::json> p = nlohmann::json::array();
  const std::string cmd = "site_save";
  Args args(cmd, p, nullptr);
  EXPECT_FALSE(args.optional_text("password").value().has_value());
}

}  // namespace
}  // namespace sk
