/*
 * Keeps credentials in a mutex-guarded map and answers each call according to switches shared with
 * the caller. A call is counted first, then the switches that apply to it can turn it into a
 * failure, and otherwise the map is used. Secrets are wiped before their memory is given up or
 * reused.
 */
#include "secrets/memory_store.h"

#include <map>
#include <utility>

#include "core/mutex.h"
#include "secrets/wipe.h"

namespace sk {
namespace {

class MemoryStore final : public CredentialStore {
 public:
  explicit MemoryStore(std::shared_ptr<MemoryStoreControl> control)
      : control_(std::move(control)) {}
  MemoryStore(const MemoryStore&) = delete;
  MemoryStore& operator=(const MemoryStore&) = delete;

  ~MemoryStore() override {
    // The map would free the strings without clearing their bytes.
    for (auto& [key, secret] : entries_) wipe_secret(secret);
  }

  SecretLookup read(const std::string& key) override {
    ++control_->calls;
    if (control_->unreachable) {
      return {SecretLookup::Kind::Unavailable, "",
              unreachable_store_text(kMemoryStoreUnreachableDetail)};
    }
    MutexLock guard(lock_);
    auto it = entries_.find(key);
    // Looked up before the lock switch, so an absent key reads as Missing even while locked.
    if (it == entries_.end()) return {SecretLookup::Kind::Missing, "", ""};
    if (control_->locked) return {SecretLookup::Kind::Locked, "", ""};
    return {SecretLookup::Kind::Found, it->second, ""};
  }

  Status write(const std::string& key, const std::string& secret) override {
    ++control_->calls;
    if (control_->unreachable) return fail(unreachable_store_text(kMemoryStoreUnreachableDetail));
    // With several switches set the first test wins: unreachable, then locked, then fail_writes.
    if (control_->locked) return fail(kKeyringLockedText);
    if (control_->fail_writes) return fail(store_failure_text(kMemoryStoreWriteFailureDetail));
    MutexLock guard(lock_);
    std::string& slot = entries_[key];
    // Assigning a 5-byte secret over a 20-byte one could leave old bytes in the buffer. A new
    // key's slot is empty here.
    wipe_secret(slot);
    slot = secret;
    return {};
  }

  Status remove(const std::string& key) override {
    ++control_->calls;
    if (control_->unreachable) return fail(unreachable_store_text(kMemoryStoreUnreachableDetail));
    MutexLock guard(lock_);
    auto it = entries_.find(key);
    // Removing an absent key succeeds too.
    if (it != entries_.end()) {
      wipe_secret(it->second);
      entries_.erase(it);
    }
    return {};
  }

 private:
  // Must not be null, as every call dereferences it.
  const std::shared_ptr<MemoryStoreControl> control_;
  Mutex lock_;
  std::map<std::string, std::string> entries_ SK_GUARDED_BY(lock_);
};

}  // namespace

std::shared_ptr<CredentialStore> make_memory_store(std::shared_ptr<MemoryStoreControl> control) {
  return std::make_shared<MemoryStore>(std::move(control));
}

std::shared_ptr<CredentialStore> make_memory_store() {
  // Nobody else holds this control, so its switches keep their defaults.
  return make_memory_store(std::make_shared<MemoryStoreControl>());
}

}  // namespace sk
