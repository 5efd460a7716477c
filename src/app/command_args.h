// Reading a command's named arguments from its payload, with the answer texts the page
// expects: "invalid args `{key}` for command `{command}`: {reason}". Used on whichever thread
// runs the command. An Args must not outlive the payload it reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/backend_state.h"
#include "core/json_value_source.h"
#include "core/os_error.h"
#include "core/result.h"
#include "sites/site.h"

namespace sk {

class Args {
 public:
  Args(const std::string& command, const std::optional<nlohmann::json>& payload,
       const BackendState* state)
      : command_(command), payload_(payload), state_(state) {}
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Result<const BackendState*> state() const;
  Result<std::string> text(const char* key) const;
  Result<std::optional<std::string>> optional_text(const char* key) const;
  Result<std::vector<std::string>> text_list(const char* key) const;
  // A name or path in its interface form (core/name_bytes.h), as its bytes. A text that is
  // no such form is answered with the system's bare "Invalid argument" text, as a NUL is.
  Result<std::string> name(const char* key) const;
  Result<std::optional<std::string>> optional_name(const char* key) const;
  Result<std::vector<std::string>> name_list(const char* key) const;
  Result<bool> flag(const char* key) const;
  Result<uint64_t> number(const char* key) const;
  // The raw value under `key` (the record kinds read it further with `record`).
  Result<const nlohmann::json*> value(const char* key) const;
  // The raw value under `key`, or null when the key is absent or the payload not an object.
  Result<const nlohmann::json*> optional_value(const char* key) const;

  // A record read by `reader` (a reader of a JsonSource) from the value under `key`; its
  // message is wrapped.
  template <class T, class Reader>
  Result<T> record(const char* key, Reader reader) const {
    auto v = value(key);
    if (!v) return std::move(v).take_error();
    auto r = read_from_value(**v, reader);
    if (!r) return wrap(key, r.error());
    return r;
  }

  // The same for a record whose key may be absent: none when the key is absent or the payload
  // is not an object.
  template <class T, class Reader>
  Result<std::optional<T>> optional_record(const char* key, Reader reader) const {
    auto v = optional_value(key);
    if (!v) return std::move(v).take_error();
    if (!*v) return std::optional<T>();
    auto r = read_from_value(**v, reader);
    if (!r) return wrap(key, r.error());
    return std::optional<T>(std::move(*r));
  }

  const std::string& command() const { return command_; }

 private:
  Error wrap(const char* key, const std::string& reason) const;

  const std::string& command_;
  const std::optional<nlohmann::json>& payload_;
  const BackendState* state_;
};

// Which site a command works on: the site alone, or the site with a usable local folder.
enum class SiteNeed { Site, Folder };

// True when no text of the argument holds a NUL: one text, a list of texts, an optional text.
bool nul_free(const std::string& text);
bool nul_free(const std::vector<std::string>& texts);
bool nul_free(const std::optional<std::string>& text);

// What a command on one site starts with: the back end's state and the site's id, read from
// "siteId". The command reads its other arguments next and only then asks for the site, so an
// argument's error comes before the site's, as it does for every command. Must not outlive
// the state.
struct SiteArgs {
  const BackendState& state;
  std::string site_id;

  // The site (find_site, or find_site_with_folder for SiteNeed::Folder), once each of `texts`
  // (the command's rels, lists of rels, optional rels) is free of NUL; otherwise the lookup's
  // error or "Invalid argument (os error 22)".
  template <class... Texts>
  Result<Site> site(SiteNeed need, const Texts&... texts) const {
    auto found = find(need);
    if (found && !(nul_free(texts) && ...)) return fail(invalid_argument_text());
    return found;
  }

 private:
  Result<Site> find(SiteNeed need) const;
};

// Reads "siteId" for a command on one site of `state`.
Result<SiteArgs> site_args(const BackendState& state, const Args& args);

// What a command on one site and one item in it starts with: SiteArgs and "rel", read in that
// order; the command reads its other arguments next and then asks for the site with the rel.
struct SiteRelArgs {
  SiteArgs call;
  std::string rel;
};

Result<SiteRelArgs> site_rel_args(const BackendState& state, const Args& args);

// A site and one item in it, named by "rel".
struct SiteItem {
  Site site;
  std::string rel;
};

// The start of a command whose arguments are "siteId" and "rel" alone: both read, then the
// site as SiteArgs::site finds it for `need`, with the rel free of NUL.
Result<SiteItem> site_item(const BackendState& state, const Args& args, SiteNeed need);

// A site and an item in it to be renamed, named by "from" and "to".
struct SiteRename {
  Site site;
  std::string from;
  std::string to;
};

// The start of a rename: "siteId", "from" and "to" read, then the site as SiteArgs::site
// finds it for `need`, with both names free of NUL.
Result<SiteRename> site_rename(const BackendState& state, const Args& args, SiteNeed need);

}  // namespace sk
