#include "app/job_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "app/site_store.h"
#include "jobs/job_engine.h"
#include "jobs/transfer_jobs.h"
#include "local/local_path.h"
#include "sync/local_copy_check.h"

namespace sk {
namespace {

using StartTransfer = uint64_t (*)(const AppHandle&, const JobState&, Site,
                                   std::vector<std::string>);

// What upload and download are asked for: the site with its usable folder, rels without NUL.
struct TransferRequest {
  const BackendState* state = nullptr;
  std::string site_id;
  Site site;
  std::vector<std::string> rels;
};

Result<TransferRequest> transfer_request(const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(site_id, args.text("siteId"));
  SK_TRY_ARG(rels, args.name_list("rels"));
  auto site = find_site_with_folder(*state, site_id);
  if (!site) return std::move(site).take_error();
  if (auto st = check_no_nul_in(rels); !st) return std::move(st).take_error();
  return TransferRequest{state, std::move(site_id), std::move(site).value(), std::move(rels)};
}

std::string start_transfer(const AppHandle& app, TransferRequest request, StartTransfer start) {
  return std::to_string(
      start(app, *request.state, std::move(request.site), std::move(request.rels)));
}

Result<std::string> upload(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(request, transfer_request(args));
  return start_transfer(app, std::move(request), start_upload_job);
}

// The optional "serverSize" (the listed size of the one file in "rels") asks for the check
// made when a server file is opened: a local copy that changed since its last transfer is
// answered with {"localChanged":true} and no job starts, so the page can ask first.
Result<std::string> download(const AppHandle& app, const Args& args) {
  SK_TRY_ARG(server_size, args.optional_value("serverSize"));
  std::optional<uint64_t> size;
  if (server_size && !server_size->is_null()) {
    SK_TRY_ARG(number, args.number("serverSize"));
    size = number;
  }
  SK_TRY_ARG(request, transfer_request(args));
  const auto& rels = request.rels;
  if (size && rels.size() == 1 &&
      local_copy_changed_since_transfer(request.state->data_dir, request.site_id, rels[0],
                                        safe_local_join(request.site.localPath, rels[0]), *size)) {
    return std::string(R"({"localChanged":true})");
  }
  return start_transfer(app, std::move(request), start_download_job);
}

Result<std::string> cancel_job_command(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  SK_TRY_ARG(id, args.number("id"));
  cancel_job(*state->jobs, id);
  return reply_null();
}

Result<std::string> cancel_all_jobs_command(const AppHandle&, const Args& args) {
  SK_TRY_ARG(state, args.state());
  cancel_all_jobs(*state->jobs);
  return reply_null();
}

}  // namespace

void add_job_commands(CommandTable& table) {
  table.push_back({"upload", RunsOn::MainThread, upload});
  table.push_back({"download", RunsOn::MainThread, download});
  table.push_back({"cancel_job", RunsOn::MainThread, cancel_job_command});
  table.push_back({"cancel_all_jobs", RunsOn::MainThread, cancel_all_jobs_command});
}

}  // namespace sk
