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
  Site site;
  std::vector<std::string> rels;
};

Result<TransferRequest> transfer_request(const BackendState& state, const Args& args) {
  auto call = site_args(state, args);
  if (!call) return std::move(call).take_error();
  auto rels = args.name_list("rels");
  if (!rels) return std::move(rels).take_error();
  auto site = call->site(SiteNeed::Folder, *rels);
  if (!site) return std::move(site).take_error();
  return TransferRequest{&state, std::move(*site), std::move(*rels)};
}

std::string start_transfer(const AppHandle& app, TransferRequest request, StartTransfer start) {
  return std::to_string(
      start(app, *request.state, std::move(request.site), std::move(request.rels)));
}

Result<std::string> upload(const AppHandle& app, const BackendState& state, const Args& args) {
  auto request = transfer_request(state, args);
  if (!request) return std::move(request).take_error();
  return start_transfer(app, std::move(*request), start_upload_job);
}

// The optional "serverSize" (the listed size of the one file in "rels") asks for the check
// made when a server file is opened: a local copy that changed since its last transfer is
// answered with {"localChanged":true} and no job starts, so the page can ask first. It is
// read before the state.
Result<std::string> download(const AppHandle& app, const Args& args) {
  auto server_size = args.optional_value("serverSize");
  if (!server_size) return std::move(server_size).take_error();
  std::optional<uint64_t> size;
  if (*server_size && !(*server_size)->is_null()) {
    auto number = args.number("serverSize");
    if (!number) return std::move(number).take_error();
    size = *number;
  }
  auto state = args.state();
  if (!state) return std::move(state).take_error();
  auto request = transfer_request(**state, args);
  if (!request) return std::move(request).take_error();
  const auto& rels = request->rels;
  if (size && rels.size() == 1 &&
      local_copy_changed_since_transfer((*state)->data_dir, request->site.id, rels[0],
                                        safe_local_join(request->site.localPath, rels[0]), *size)) {
    return std::string(R"({"localChanged":true})");
  }
  return start_transfer(app, std::move(*request), start_download_job);
}

Result<std::string> cancel_job_command(const AppHandle&, const BackendState& state,
                                       const Args& args) {
  auto id = args.number("id");
  if (!id) return std::move(id).take_error();
  cancel_job(*state.jobs, *id);
  return reply_null();
}

Result<std::string> cancel_all_jobs_command(const AppHandle&, const BackendState& state,
                                            const Args&) {
  cancel_all_jobs(*state.jobs);
  return reply_null();
}

}  // namespace

void add_job_commands(CommandTable& table) {
  table.push_back({"download", RunsOn::MainThread, download});
  add_state_commands(table, RunsOn::MainThread,
                     {
                         {"upload", upload},
                         {"cancel_job", cancel_job_command},
                         {"cancel_all_jobs", cancel_all_jobs_command},
                     });
}

}  // namespace sk
