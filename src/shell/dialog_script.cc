/*
 * Replays prepared dialog answers in order and logs the questions. The environment decides whether
 * a script is loaded; each answer call then writes its log line first and moves on by one entry.
 */
#include "shell/dialog_script.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "core/file_write.h"

namespace sk {

Result<std::unique_ptr<DialogScript>> DialogScript::load(const std::filesystem::path& answers,
                                                         std::filesystem::path log) {
  auto text = read_file(answers);
  if (!text) return fail(answers.string() + ": " + text.error());
  // With exceptions off, malformed JSON yields a discarded value, which is no array and so gets
  // the error below.
  auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) return fail(answers.string() + ": not a JSON array");
  return std::unique_ptr<DialogScript>(new DialogScript(std::move(doc), std::move(log)));
}

nlohmann::json DialogScript::answer(const DialogQuestion& question) {
  if (!log_.empty()) {
    nlohmann::ordered_json line = {
        {"kind", question.kind}, {"title", question.title}, {"text", question.text}};
    // Opened anew for each question, so the line is written out before the answer is returned.
    // Invalid UTF-8 is replaced instead of making dump throw.
    std::ofstream out(log_, std::ios::app | std::ios::binary);
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  }
  // With two answers, the third call is still logged but gets null.
  if (next_ >= answers_.size()) return nullptr;
  return answers_[next_++];
}

std::unique_ptr<DialogScript> dialog_script_from_environment(bool automation) {
  const char* answers = std::getenv("STAGEKEEPER_TEST_DIALOGS");
  if (!automation || answers == nullptr || *answers == '\0') return nullptr;
  const char* log = std::getenv("STAGEKEEPER_TEST_DIALOG_LOG");
  auto script = DialogScript::load(answers, log ? log : "");
  if (!script) {
    std::cerr << "stagekeeper: dialog script: " << script.error() << "\n";
    return nullptr;
  }
  return std::move(*script);
}

}  // namespace sk
