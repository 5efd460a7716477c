// The in-memory credential store of unit tests, with switches that make it fail the way the
// Secret Service can fail. The store and its control are safe to use from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "secrets/credential_store.h"

namespace sk {

// The store's messages for its simulated failures, as the Secret Service words them.
inline constexpr std::string_view kMemoryStoreUnreachableDetail =
    "The name org.freedesktop.secrets was not provided by any .service files";
inline constexpr std::string_view kMemoryStoreWriteFailureDetail = "Write refused by the store";

// Switches shared between a test and its memory store. Set them at any time.
struct MemoryStoreControl {
  // Every call fails as when no Secret Service answers: reads are Unavailable, writes and
  // removes fail with unreachable_store_text(kMemoryStoreUnreachableDetail).
  std::atomic<bool> unreachable{false};
  // The collection is locked: a read of an existing entry is Locked (a missing one stays
  // Missing), writes fail with kKeyringLockedText.
  std::atomic<bool> locked{false};
  // Writes fail with store_failure_text(kMemoryStoreWriteFailureDetail); reads and removes
  // work.
  std::atomic<bool> fail_writes{false};
  // Calls that reached the store (read, write or remove), failed ones included.
  std::atomic<int> calls{0};
};

// A memory store steered by `control`, which the store shares.
std::shared_ptr<CredentialStore> make_memory_store(std::shared_ptr<MemoryStoreControl> control);

}  // namespace sk
