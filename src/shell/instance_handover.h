// One application per data folder. The first start owns the folder (app/data_dir_claim.h)
// and listens on the socket "instance.sock" in it; a later start on the same folder hands
// over: it asks the running application to bring its window to the front and ends. The
// socket lies in the private data folder, so only its user reaches it. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/data_dir_claim.h"
#include "core/result.h"
#include "shell/shell_windows.h"

namespace sk {

inline constexpr const char* kInstanceSocketFileName = "instance.sock";

// How long a later start waits for the running one to answer, in all.
inline constexpr std::chrono::seconds kHandOverTimeout{15};

// Claims `data_dir` for this process or, when another holds it, hands over to that one
// (with `startup_id`, the start's startup-notification id, possibly empty). The answer's
// `in_use` is true when the running application took over: this start is to end then.
// Fails with a reason when the folder cannot be had, or its owner does not answer within
// `timeout` (also while it is still starting and not listening yet).
Result<DataDirClaim> claim_or_hand_over(const std::filesystem::path& data_dir,
                                        const std::string& startup_id,
                                        std::chrono::milliseconds timeout = kHandOverTimeout);

// Listens on the folder's socket in GLib's main loop for the rest of the process; each start
// that hands over calls `raise` with its startup-notification id. Only for the owner of the
// folder.
Status listen_for_hand_over(const std::filesystem::path& data_dir,
                            std::function<void(const std::string& startup_id)> raise);

// Brings the main window to the front (the splash while the main window does not show yet),
// with the time of the start that handed over when its id carries one.
void raise_for_hand_over(ShellWindows& windows, const std::string& startup_id);

}  // namespace sk
