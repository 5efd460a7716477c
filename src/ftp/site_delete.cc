#include "ftp/site_delete.h"

#include <utility>

#include "ftp/remote_path.h"
#include "ftp/retry.h"
#include "ftp/site_walk.h"

namespace sk {
namespace {

// One item to remove, by its path from the site's remote root.
struct Removal {
  std::string rel;
  bool folder = false;
};

// The files and links of the walk in the order found, then its folders deepest first (the
// reverse of the order the walk entered them, so every folder comes after all it held).
Result<std::vector<Removal>> plan_removals(FtpPools& pools, CredentialStore& secrets,
                                           const Site& site, const std::string& rel,
                                           std::vector<std::string>& refused) {
  std::vector<Removal> files;
  std::vector<Removal> folders;
  WalkPlan plan{site, {}, rel, 1, nullptr};
  plan.for_deletion = true;
  auto walked = walk_site_plan(
      pools, secrets, plan,
      [&](const std::string& folder) {
        folders.push_back({folder, true});
        return true;
      },
      [&](const std::string& file, const ListedEntry&) {
        files.push_back({file, false});
      });
  if (!walked) return std::move(walked).take_error();
  for (WalkGap& gap : walked->gaps) refused.push_back(std::move(gap.text));
  files.insert(files.end(), folders.rbegin(), folders.rend());
  return files;
}

}  // namespace

Result<std::vector<std::string>> delete_site_folder(FtpPools& pools, CredentialStore& secrets,
                                                    const Site& site, const std::string& rel) {
  std::vector<std::string> refused;
  auto items = plan_removals(pools, secrets, site, rel, refused);
  if (!items) return std::move(items).take_error();
  size_t next = 0;  // kept across attempts
  Status done =
      run_with_pooled_conn(pools, secrets, site, false, [&](PooledConn& conn) -> FtpStatus {
        const std::string root = normalize_remote_dir(conn.login_dir, site.remotePath);
        for (; next < items->size(); ++next) {
          const Removal& item = (*items)[next];
          auto reply = conn.session->command(
              command_line(item.folder ? "RMD" : "DELE", join_remote(root, item.rel)), {250, 200});
          if (reply.ok()) continue;
          if (breaks_connection(reply.error())) return std::move(reply).take_error();
          refused.push_back("/" + item.rel + ": " + ftp_error_text(reply.error()));
        }
        return {};
      });
  if (!done) return std::move(done).take_error();
  return refused;
}

}  // namespace sk
