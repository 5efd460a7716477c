#include "app/lang_commands.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "core/debug_log.h"
#include "core/file_read.h"
#include "core/file_write.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/os_error.h"
#include "core/regular_file.h"
#include "core/unicode.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// A pack's file and each of its texts may be at most this large; the built-in table is far
// smaller, and the page's translation work grows with the texts it holds.
constexpr uint64_t kMaxPackBytes = uint64_t(4) << 20;
constexpr size_t kMaxPackTextBytes = 4096;
constexpr const char* kPackTooLargeText = "Sprachpaket ist zu groß";
constexpr const char* kPackTextTooLongText = "Sprachpaket enthält einen zu langen Text";

fs::path lang_dir(const BackendState& state) {
  return state.data_dir / "lang";
}

// The extension rule of the listing: exactly "json" after the last dot, and a name whose
// only dot is its first character has none.
bool has_json_extension(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return name.compare(dot + 1, std::string::npos, "json") == 0;
}

// Every key and text of `strings` within kMaxPackTextBytes.
Status check_text_sizes(const nlohmann::json& strings) {
  for (const auto& [key, text] : strings.items()) {
    const bool long_text =
        text.is_string() && text.get_ref<const std::string&>().size() > kMaxPackTextBytes;
    if (key.size() > kMaxPackTextBytes || long_text) return fail(kPackTextTooLongText);
  }
  return {};
}

// A listed pack: an object whose "code" is a text and whose "strings" is an object. One that
// exceeds the bounds is passed over with a line in the log, so the page keeps its built-in
// language instead.
std::optional<nlohmann::json> read_listed_pack(const fs::path& path) {
  auto text = read_bounded_file(path.string(), kMaxPackBytes, kPackTooLargeText);
  if (!text && text.error() == kPackTooLargeText)
    debug_log([&] { return "language pack " + path.string() + " passed over: " + text.error(); });
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto value = parse_json(*text);
  if (!value || !value->is_object()) return std::nullopt;
  auto code = value->find("code");
  auto strings = value->find("strings");
  if (code == value->end() || !code->is_string()) return std::nullopt;
  if (strings == value->end() || !strings->is_object()) return std::nullopt;
  if (auto sizes = check_text_sizes(*strings); !sizes) {
    debug_log([&] { return "language pack " + path.string() + " passed over: " + sizes.error(); });
    return std::nullopt;
  }
  return std::move(*value);
}

Result<std::string> lang_list(const AppHandle&, const BackendState& state, const Args&) {
  nlohmann::json packs = nlohmann::json::array();
  std::error_code ec;
  fs::directory_iterator it(lang_dir(state), ec);
  if (ec) return packs.dump();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    if (!has_json_extension(path.filename().string())) continue;
    if (auto pack = read_listed_pack(path)) packs.push_back(std::move(*pack));
  }
  // nlohmann's objects keep their members in name order, which is the order of the answer.
  return packs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A code names a file: only ASCII letters, digits and "-", and never empty.
bool valid_pack_code(const std::string& code) {
  if (code.empty()) return false;
  for (unsigned char c : code) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Checks a pack file's content; answers its code.
Result<std::string> check_pack(const nlohmann::json& value) {
  const nlohmann::json* code = nullptr;
  if (value.is_object()) {
    auto it = value.find("code");
    if (it != value.end() && it->is_string()) code = &*it;
  }
  if (!code || !valid_pack_code(code->get<std::string>()))
    return fail("Sprachpaket ohne gültigen «code»");
  auto strings = value.find("strings");
  if (strings == value.end() || !strings->is_object()) return fail("Sprachpaket ohne «strings»");
  if (auto sizes = check_text_sizes(*strings); !sizes) return std::move(sizes).take_error();
  return code->get<std::string>();
}

Result<std::string> lang_install(const AppHandle&, const BackendState& state, const Args& args) {
  auto path = args.text("path");
  if (!path) return std::move(path).take_error();
  auto text = read_bounded_file(*path, kMaxPackBytes, kPackTooLargeText);
  if (!text && text.error() != kPackTooLargeText) return fail(*path + ": " + text.error());
  if (!text) return text;
  if (!is_valid_utf8(*text)) return fail(*path + ": stream did not contain valid UTF-8");
  auto value = parse_json(*text);
  if (!value) return fail("Ungültiges JSON: " + value.error());
  auto code = check_pack(*value);
  if (!code) return std::move(code).take_error();
  const fs::path dir = lang_dir(state);
  if (auto made = create_private_dir(dir); !made) return std::move(made).take_error();
  // Written whole, so an interrupted install leaves the pack it replaces intact.
  if (auto written = write_file_atomic(dir / (*code + ".json"), *text); !written)
    return std::move(written).take_error();
  auto name = value->find("name");
  return reply_text(name != value->end() && name->is_string() ? name->get<std::string>() : *code);
}

// The template: code "xx", name "Neue Sprache", each text once with an empty translation.
std::string template_text(const std::vector<std::string>& texts) {
  std::set<std::string> keys(texts.begin(), texts.end());
  JsonWriter w(true);
  w.begin_object().member("code", "xx").member("name", "Neue Sprache");
  w.key("strings").begin_object();
  for (const auto& k : keys) w.member(k, "");
  w.end_object().end_object();
  return w.take();
}

Result<std::string> lang_template(const AppHandle&, const BackendState& state, const Args& args) {
  auto strings = args.text_list("strings");
  if (!strings) return std::move(strings).take_error();
  const fs::path dir = lang_dir(state);
  if (auto made = create_private_dir(dir); !made) return std::move(made).take_error();
  const fs::path target = dir / "template.json.txt";
  if (auto written = write_file_atomic(target, template_text(*strings)); !written)
    return std::move(written).take_error();
  return reply_text(target.string());
}

}  // namespace

void add_lang_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::MainThread,
                     {
                         {"lang_list", lang_list},
                         {"lang_install", lang_install},
                         {"lang_template", lang_template},
                     });
}

}  // namespace sk
