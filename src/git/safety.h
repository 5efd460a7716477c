// What keeps a site folder's content from steering git: the fixed options every git run gets,
// the overrides for program-naming settings that a repository's own configuration makes, and
// the cleaned environment of a git child. A site folder is filled from a server, so a ".git"
// folder in it, or a site root that looks like a bare repository, is outside input. Pure
// functions over values the caller passes; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sk {

// "-c name=value" pairs given to every git run, after "-c core.quotepath=off":
// a bare repository is used only when named explicitly (never found in a site root), no file
// system monitor, no hooks at all (hooks and core.hooksPath may have come from the server), no
// "ext::" transport (it runs a command), and no recursion into submodules (their own
// configuration would be read unchecked).
std::vector<std::string> git_safety_options();

// One setting of git's configuration listing: where it was read from and its name and value.
// `scope` is git's word ("system", "global", "local", "worktree", "command").
struct GitSetting {
  std::string scope;
  std::string key;  // section and variable lower case, a subsection as written
  std::string value;
};

// Reads "git config --list --show-scope -z": entries of "scope\0key\nvalue\0" (a setting
// without a value has no "\n"). Anything cut short at the end is ignored.
std::vector<GitSetting> parse_git_settings(std::string_view listing);

// One setting given to git on top of its files.
struct GitOverride {
  std::string key;
  std::string value;

  bool operator==(const GitOverride&) const = default;
};

// What takes back every setting naming a program (or turning one on, such as signing) that
// the repository's own configuration makes: each gets the user's own value from the system
// or global configuration where there is one, otherwise a value that runs nothing. The
// credential helpers are a list: it is emptied and the user's own helpers are given again,
// in their order. Settings that only the user's files make stay as they are.
std::vector<GitOverride> repository_overrides(const std::vector<GitSetting>& settings);

// `arguments` with git's own transport program given on the command line when the
// repository's own configuration names one for a remote ("remote.<name>.uploadpack" for pull
// and fetch, "remote.<name>.receivepack" for push): git takes the first such setting it reads,
// and for a remote on this machine it starts that program here.
std::vector<std::string> with_transport_programs(const std::vector<std::string>& arguments,
                                                 const std::vector<GitSetting>& settings);

// True when the repository's own configuration names a proxy command. git takes the first
// such setting it reads, so no later setting outweighs it; only GIT_PROXY_COMMAND does.
bool repository_names_proxy(const std::vector<GitSetting>& settings);

// True when the repository's own configuration moves its work tree elsewhere
// ("core.worktree"). git reads that setting from the repository's file alone, so no "-c"
// option outweighs it; GIT_WORK_TREE does.
bool repository_moves_work_tree(const std::vector<GitSetting>& settings);

// The folder that holds the ".git" folder `absolute_git_dir`, the work tree it has without
// such a setting; empty when the repository folder is not called ".git".
std::string work_tree_beside(std::string_view absolute_git_dir);

// The environment of a git child, from this process's "NAME=value" entries: none of our own
// settings (STAGEKEEPER_*), no GIT_* variable except those that carry the user's identity,
// their own configuration files and their transport choices, GIT_TERMINAL_PROMPT=0 (git fails
// with its own message instead of asking), and the overrides as GIT_CONFIG_COUNT,
// GIT_CONFIG_KEY_n and GIT_CONFIG_VALUE_n (which carry any name and value exactly). With
// `no_proxy_command`, an empty GIT_PROXY_COMMAND is set unless the user has one.
std::vector<std::string> git_child_environment(const std::vector<std::string>& inherited,
                                               const std::vector<GitOverride>& overrides,
                                               bool no_proxy_command);

}  // namespace sk
