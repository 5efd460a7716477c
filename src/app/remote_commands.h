// The page's commands for the server side of a site: remote_list, remote_delete,
// remote_mkdir and remote_rename (tasks on a pooled browsing connection, retried when the
// connection breaks), site_test (a task: tests connection settings on a private connection,
// never the pool) and disconnect (main thread: closes the site's idle pooled connections with
// QUIT).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/command_table.h"
#include "core/result.h"
#include "ftp/io_wait.h"
#include "secrets/credential_store.h"
#include "sites/site.h"

namespace sk {

// Connects to `site` as sent (saved or not), lists its remote root and answers
// "Verbunden. Site-Root {} enthält {} Einträge.", or fails with ftp_connect's text or
// "Login ok, aber Site-Root {} nicht lesbar: {}". A missing or empty `password` reads the
// one `store` holds under the site's id (site_test hands it a store without secrets unless
// the site is saved with the same host, port and user). The connection is dropped without
// QUIT; nothing is retried.
// Blocks on the network, each wait at most `idle` (a server that never greets fails with the
// time-out): call it from a task.
Result<std::string> test_site_connection(const Site& site,
                                         const std::optional<std::string>& password,
                                         CredentialStore& store,
                                         std::chrono::milliseconds idle = kIdleTimeout);

void add_remote_commands(CommandTable& table);

}  // namespace sk
