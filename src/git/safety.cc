#include "git/safety.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace sk {
namespace {

// A setting git reads from a file the user keeps, or from our own command line.
bool is_users_own(const GitSetting& s) {
  return s.scope == "system" || s.scope == "global" || s.scope == "command";
}

// A name split as git writes it: section, optional subsection, variable.
struct KeyParts {
  std::string section;
  std::string variable;
  bool has_subsection = false;
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

KeyParts split_key(std::string_view key) {
  const size_t first = key.find('.');
  const size_t last = key.rfind('.');
  if (first == std::string_view::npos) return {lower(key), {}, false};
  return {lower(key.substr(0, first)), lower(key.substr(last + 1)), first != last};
}

// A program-naming setting and the value that runs nothing.
struct Rule {
  const char* section;
  const char* variable;  // "*" for any
  bool subsection;       // the rule is for "section.<name>.variable"
  const char* harmless;
};

// Settings whose value is a command git may start, or that make git start one.
constexpr std::array<Rule, 20> kRules{{
    {"core", "sshcommand", false, "ssh"},
    {"core", "askpass", false, ""},
    {"core", "editor", false, "true"},
    {"core", "pager", false, "cat"},
    {"core", "alternaterefscommand", false, "true"},
    {"sequence", "editor", false, "true"},
    {"pager", "*", false, "false"},
    {"diff", "external", false, ""},
    {"diff", "command", true, ""},
    {"diff", "textconv", true, ""},
    {"merge", "driver", true, ""},
    {"filter", "clean", true, ""},
    {"filter", "smudge", true, ""},
    {"filter", "process", true, ""},
    {"filter", "required", true, "false"},
    {"gpg", "program", false, "gpg"},
    {"gpg", "defaultkeycommand", true, "true"},
    {"commit", "gpgsign", false, "false"},
    {"push", "gpgsign", false, "false"},
    {"tag", "gpgsign", false, "false"},
}};

std::optional<std::string> harmless_value(const KeyParts& k) {
  for (const Rule& r : kRules) {
    if (k.section != r.section || k.has_subsection != r.subsection) continue;
    if (std::string_view(r.variable) == "*" || k.variable == r.variable) return r.harmless;
  }
  return std::nullopt;
}

// The programs of the signing formats ("gpg.<format>.program"): each format's own tool.
std::optional<std::string> signing_program(std::string_view key) {
  const std::string name = lower(key);
  if (name == "gpg.openpgp.program") return "gpg";
  if (name == "gpg.x509.program") return "gpgsm";
  if (name == "gpg.ssh.program") return "ssh-keygen";
  return std::nullopt;
}

bool is_credential_helper(const KeyParts& k) {
  return k.section == "credential" && k.variable == "helper";
}

// The user's own last value of `key`, if any.
std::optional<std::string> users_value(const std::vector<GitSetting>& settings,
                                       const std::string& key) {
  std::optional<std::string> found;
  for (const GitSetting& s : settings) {
    if (is_users_own(s) && s.key == key) found = s.value;
  }
  return found;
}

// The credential list emptied, then the user's own helpers again in their order.
void restore_credential_helpers(const std::vector<GitSetting>& settings,
                                std::vector<GitOverride>& out) {
  out.push_back({"credential.helper", ""});
  for (const GitSetting& s : settings) {
    if (is_users_own(s) && is_credential_helper(split_key(s.key))) out.push_back({s.key, s.value});
  }
}

constexpr std::array<std::string_view, 19> kKeptGitVariables{
    "GIT_AUTHOR_NAME",
    "GIT_AUTHOR_EMAIL",
    "GIT_AUTHOR_DATE",
    "GIT_COMMITTER_NAME",
    "GIT_COMMITTER_EMAIL",
    "GIT_COMMITTER_DATE",
    "GIT_CONFIG_GLOBAL",
    "GIT_CONFIG_SYSTEM",
    "GIT_CONFIG_NOSYSTEM",
    "GIT_CEILING_DIRECTORIES",
    "GIT_SSH",
    "GIT_SSH_COMMAND",
    "GIT_SSH_VARIANT",
    "GIT_ASKPASS",
    "GIT_PROXY_COMMAND",
    "GIT_SSL_CAINFO",
    "GIT_SSL_CAPATH",
    "GIT_HTTP_LOW_SPEED_LIMIT",
    "GIT_HTTP_LOW_SPEED_TIME",
};

bool keeps(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  if (name.starts_with("STAGEKEEPER_")) return false;
  if (!name.starts_with("GIT_")) return true;
  return std::find(kKeptGitVariables.begin(), kKeptGitVariables.end(), name) !=
         kKeptGitVariables.end();
}

}  // namespace

std::vector<std::string> git_safety_options() {
  return {"-c", "safe.bareRepository=explicit", "-c", "core.fsmonitor=false",
          "-c", "core.hooksPath=/dev/null",     "-c", "protocol.ext.allow=never",
          "-c", "submodule.recurse=false",      "-c", "fetch.recurseSubmodules=false",
          "-c", "push.recurseSubmodules=no"};
}

std::vector<GitSetting> parse_git_settings(std::string_view listing) {
  std::vector<GitSetting> settings;
  while (true) {
    const size_t scope_end = listing.find('\0');
    if (scope_end == std::string_view::npos) break;
    const size_t entry_end = listing.find('\0', scope_end + 1);
    if (entry_end == std::string_view::npos) break;
    const std::string_view entry = listing.substr(scope_end + 1, entry_end - scope_end - 1);
    const size_t lf = entry.find('\n');
    GitSetting s{std::string(listing.substr(0, scope_end)), std::string(entry.substr(0, lf)), {}};
    if (lf != std::string_view::npos) s.value = std::string(entry.substr(lf + 1));
    settings.push_back(std::move(s));
    listing.remove_prefix(entry_end + 1);
  }
  return settings;
}

std::vector<GitOverride> repository_overrides(const std::vector<GitSetting>& settings) {
  std::vector<GitOverride> out;
  std::vector<std::string> done;
  bool helpers = false;
  for (const GitSetting& s : settings) {
    if (is_users_own(s)) continue;
    const KeyParts parts = split_key(s.key);
    if (is_credential_helper(parts)) {
      helpers = true;
      continue;
    }
    std::optional<std::string> harmless = signing_program(s.key);
    if (!harmless) harmless = harmless_value(parts);
    if (!harmless || std::find(done.begin(), done.end(), s.key) != done.end()) continue;
    done.push_back(s.key);
    out.push_back({s.key, users_value(settings, s.key).value_or(*harmless)});
  }
  if (helpers) restore_credential_helpers(settings, out);
  return out;
}

std::vector<std::string> with_transport_programs(const std::vector<std::string>& arguments,
                                                 const std::vector<GitSetting>& settings) {
  if (arguments.empty()) return arguments;
  const std::string& command = arguments.front();
  const char* variable = command == "pull" || command == "fetch" ? "uploadpack"
                         : command == "push"                     ? "receivepack"
                                                                 : nullptr;
  const bool named = variable && std::any_of(settings.begin(), settings.end(), [&](const auto& s) {
                       const KeyParts k = split_key(s.key);
                       return !is_users_own(s) && k.section == "remote" && k.has_subsection &&
                              k.variable == variable;
                     });
  if (!named) return arguments;
  std::vector<std::string> out = arguments;
  out.insert(out.begin() + 1, command == "push" ? "--receive-pack=git-receive-pack"
                                                : "--upload-pack=git-upload-pack");
  return out;
}

bool repository_names_proxy(const std::vector<GitSetting>& settings) {
  return std::any_of(settings.begin(), settings.end(), [](const GitSetting& s) {
    return !is_users_own(s) && lower(s.key) == "core.gitproxy";
  });
}

bool repository_moves_work_tree(const std::vector<GitSetting>& settings) {
  return std::any_of(settings.begin(), settings.end(), [](const GitSetting& s) {
    return !is_users_own(s) && lower(s.key) == "core.worktree";
  });
}

std::string work_tree_beside(std::string_view absolute_git_dir) {
  constexpr std::string_view kSuffix = "/.git";
  if (!absolute_git_dir.ends_with(kSuffix)) return {};
  absolute_git_dir.remove_suffix(kSuffix.size());
  return absolute_git_dir.empty() ? "/" : std::string(absolute_git_dir);
}

std::vector<std::string> git_child_environment(const std::vector<std::string>& inherited,
                                               const std::vector<GitOverride>& overrides,
                                               bool no_proxy_command) {
  std::vector<std::string> env;
  bool has_proxy = false;
  for (const std::string& entry : inherited) {
    if (!keeps(entry)) continue;
    has_proxy = has_proxy || entry.starts_with("GIT_PROXY_COMMAND=");
    env.push_back(entry);
  }
  env.emplace_back("GIT_TERMINAL_PROMPT=0");
  if (no_proxy_command && !has_proxy) env.emplace_back("GIT_PROXY_COMMAND=");
  if (!overrides.empty()) {
    env.push_back("GIT_CONFIG_COUNT=" + std::to_string(overrides.size()));
    for (size_t i = 0; i < overrides.size(); ++i) {
      env.push_back("GIT_CONFIG_KEY_" + std::to_string(i) + "=" + overrides[i].key);
      env.push_back("GIT_CONFIG_VALUE_" + std::to_string(i) + "=" + overrides[i].value);
    }
  }
  return env;
}

}  // namespace sk
