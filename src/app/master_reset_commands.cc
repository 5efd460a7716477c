#include "app/master_reset_commands.h"

#include "core/json_writer.h"
#include "core/service_settings.h"
#include "master/reset.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

Result<std::string> master_forgot(const AppHandle&, const BackendState& state, const Args& args) {
  auto lang = args.text("lang");
  if (!lang) return std::move(lang).take_error();
  ServiceSettings service = read_service_settings();
  auto masked = send_reset_code(*state.master, *state.secrets, *lang, service, system_wall_clock);
  wipe_secret(service.reset_token);
  if (!masked) return std::move(masked).take_error();
  return json_string(*masked);
}

Result<std::string> master_reset(const AppHandle&, const BackendState& state, const Args& args) {
  auto code = args.text("code");
  if (!code) return std::move(code).take_error();
  auto password = args.text("password");
  if (!password) return std::move(password).take_error();
  Status st = reset_with_code(*state.master, *state.secrets, *code, *password, system_wall_clock);
  wipe_secret(*code);
  wipe_secret(*password);
  return reply_status(std::move(st));
}

}  // namespace

void add_master_reset_commands(CommandTable& table) {
  add_state_commands(table, RunsOn::Task,
                     {
                         {"master_forgot", master_forgot},
                         {"master_reset", master_reset},
                     });
}

}  // namespace sk
