// The native dialogs and the page's alert and confirm, answered by the test script.
#include <fstream>
#include <thread>

#include "core/file_write.h"
#include "e2e/app_session.h"

namespace sk::e2e {
namespace {

// Reads one JSON document per line. A log that does not exist yet gives an empty list, so this can
// be polled before the first question.
std::vector<nlohmann::json> log_lines(const std::filesystem::path& log) {
  std::vector<nlohmann::json> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

TEST_F(AppSession, ScriptedAnswersReplaceTheDialogsAndEveryQuestionIsLogged) {
  auto answers = home() / "answers.json";
  auto log = home() / "dialogs.jsonl";
  // The answers are used up in order: the path for the save dialog, true and false for the two
  // confirms, null for the open dialog. The alert needs none, so four answers serve five
  // questions.
  ASSERT_TRUE(write_file_atomic(answers, R"(["/tmp/out/sites.twsites", true, false, null])"));
  start_app({"STAGEKEEPER_TEST_DIALOGS=" + answers.string(),
             "STAGEKEEPER_TEST_DIALOG_LOG=" + log.string()});
  wait_for_page();

  // Both outcomes call `done`: a rejected promise gives ['failed', e], which shows in the
  // comparison below instead of leaving the script to time out.
  auto result = run_async(R"(
    (async () => {
      const b = window.__stagekeeper;
      const out = [];
      out.push(await b.service('dialog:save', {
        title: 'Exportieren', defaultPath: '/tmp/sites.twsites',
        filters: [{ name: 'Export', extensions: ['twsites'] }] }));
      out.push(await window.confirm('Wirklich löschen?'));
      out.push(await b.service('dialog:confirm',
                               { message: 'Ersetzen?', title: 'Datei', kind: 'warning' }));
      out.push(await b.service('dialog:open', { title: 'Ordner wählen', directory: true }));
      out.push(window.alert('Fertig') === undefined);
      return out;
    })().then(done, (e) => done(['failed', e]));)");
  EXPECT_EQ(result, nlohmann::json({"/tmp/out/sites.twsites", true, false, nullptr, true}));

  // The alert answers at once; its question reaches the log a moment later.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Five lines are expected, one for each question. When the time runs out, the comparison below
  // fails and prints what did arrive.
  while (log_lines(log).size() < 5 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The text is the message of a question, but the default path of a save dialog. Each inner list
  // consists of pairs that begin with a string, so nlohmann::json makes it an object, and the
  // order of its keys does not matter.
  EXPECT_EQ(log_lines(log),
            (std::vector<nlohmann::json>{
                {{"kind", "save"}, {"title", "Exportieren"}, {"text", "/tmp/sites.twsites"}},
                {{"kind", "confirm"}, {"title", ""}, {"text", "Wirklich löschen?"}},
                {{"kind", "confirm"}, {"title", "Datei"}, {"text", "Ersetzen?"}},
                {{"kind", "open"}, {"title", "Ordner wählen"}, {"text", ""}},
                {{"kind", "message"}, {"title", ""}, {"text", "Fertig"}},
            }));
}

}  // namespace
}  // namespace sk::e2e
