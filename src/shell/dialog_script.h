// The test seam of the native dialogs: in an automation start (--automation) with
// STAGEKEEPER_TEST_DIALOGS naming a JSON array of answers, every dialog takes the next answer
// instead of showing, and its question is appended as one JSON line {"kind", "title", "text"}
// to the file named by STAGEKEEPER_TEST_DIALOG_LOG. A normal start never has a script.
// Main thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace sk {

struct DialogQuestion {
  std::string kind;  // "open", "save", "confirm", "message" or "colour"
  std::string title;
  std::string text;  // the message, the default path of a file dialog, or the current colour
};

class DialogScript {
 public:
  // Reads the answers; fails when the file cannot be read or is no JSON array. `log` may be
  // empty (no log is written).
  static Result<std::unique_ptr<DialogScript>> load(const std::filesystem::path& answers,
                                                    std::filesystem::path log);

  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Logs the question and hands out the next answer; null once the answers are used up
  // (which every dialog reads as cancelled).
  nlohmann::json answer(const DialogQuestion& question);

 private:
  DialogScript(nlohmann::json answers, std::filesystem::path log)
      : answers_(std::move(answers)), log_(std::move(log)) {}

  nlohmann::json answers_;  // a JSON array
  size_t next_ = 0;
  std::filesystem::path log_;
};

// The script of this start: only with `automation` and STAGEKEEPER_TEST_DIALOGS set. A script
// file that cannot be read is reported on standard error and no script is used.
std::unique_ptr<DialogScript> dialog_script_from_environment(bool automation);

}  // namespace sk
