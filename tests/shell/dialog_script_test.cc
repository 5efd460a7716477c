/*
 * Replaces real dialogs with answers read from a JSON array, for automated runs. Each question
 * takes the next answer and is appended to a log file, which a test can read back afterwards. The
 * script is loaded from a given path, or from the path in an environment variable if the start is
 * an automation.
 */
#include "shell/dialog_script.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/file_write.h"
#include "fixtures/temp_dir.h"

namespace sk {
namespace {

class DialogScriptTest : public ::testing::Test {
 protected:
  std::filesystem::path write_answers(const std::string& json) {
    auto path = dir_.path() / "answers.json";
    EXPECT_TRUE(write_file_atomic(path, json));
    return path;
  }
  std::string log_text() { return read_file(dir_.path() / "log.jsonl").value(); }
  test::TempDir dir_;
};

TEST_F(DialogScriptTest, HandsOutAnswersInOrderAndLogsEveryQuestion) {
  auto script =
      DialogScript::load(write_answers(R"(["/tmp/a.twsites", true])"), dir_.path() / "log.jsonl");
  ASSERT_TRUE(script) << script.error();
  // An answer keeps its JSON type: a text for the save dialog, a bool for the confirmation.
  EXPECT_EQ((*script)->answer({"save", "Exportieren", "/home/u/x.twsites"}), "/tmp/a.twsites");
  EXPECT_EQ((*script)->answer({"confirm", "Löschen", "Wirklich löschen?"}), true);
  EXPECT_TRUE((*script)->answer({"message", "", "Fertig"}).is_null()) << "answers used up";
  // The third question is logged although no answer was left for it. Each line is one object with
  // its keys in this order and umlauts unescaped.
  EXPECT_EQ(log_text(),
            "{\"kind\":\"save\",\"title\":\"Exportieren\",\"text\":\"/home/u/x.twsites\"}\n"
            "{\"kind\":\"confirm\",\"title\":\"Löschen\",\"text\":\"Wirklich löschen?\"}\n"
            "{\"kind\":\"message\",\"title\":\"\",\"text\":\"Fertig\"}\n");
}

TEST_F(DialogScriptTest, AScriptThatIsNoArrayIsRefused) {
  auto script = DialogScript::load(write_answers(R"({"answers": []})"), {});
  ASSERT_FALSE(script);
  EXPECT_NE(script.error().find("not a JSON array"), std::string::npos);
  EXPECT_FALSE(DialogScript::load(dir_.path() / "missing.json", {}));
}

TEST_F(DialogScriptTest, OnlyAnAutomationStartTakesTheScriptFromTheEnvironment) {
  setenv("STAGEKEEPER_TEST_DIALOGS", write_answers("[]").c_str(), 1);
  // The variable is set at this point and must still be ignored.
  EXPECT_EQ(dialog_script_from_environment(/*automation=*/false), nullptr);
  EXPECT_NE(dialog_script_from_environment(/*automation=*/true), nullptr);
  // The environment belongs to the whole process, so a value left set would reach later tests.
  unsetenv("STAGEKEEPER_TEST_DIALOGS");
  EXPECT_EQ(dialog_script_from_environment(/*automation=*/true), nullptr);
}

}  // namespace
}  // namespace sk
