// The credential store on the freedesktop Secret Service (gnome-keyring, KWallet, ...), through
// libsecret's SecretService calls. Entries carry the attributes "service" ("tw-stagekeeper"),
// "key" and "target" and live in the default collection. The SecretService calls always talk
// to the session bus; libsecret's password calls could instead pick its file backend (inside a
// sandbox or by SECRET_BACKEND), which would put our secrets into a file.
#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "core/glib_ptr.h"
#include "core/mutex.h"
#include "core/os_error.h"
#include "core/unicode.h"
#include "secrets/credential_store.h"

namespace sk {
namespace {

struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct SecretValueUnref {
  // libsecret keeps a value in non-pageable memory and zeroes it when it is released.
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ServicePtr = GObjectPtr<SecretService>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

SecretSchema make_credential_schema() {
  SecretSchema schema{};  // the reserved fields stay zero
  schema.name = "org.stagekeeper.Credential";
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[2] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

const SecretSchema* credential_schema() {
  static const SecretSchema schema = make_credential_schema();
  return &schema;
}

// True for the failures that mean the store could not be reached at all, or is locked; the
// others are refusals of a store that answered.
bool is_unreachable(const GError& error) {
  if (error.domain == G_IO_ERROR) return true;  // no session bus, connection closed, cancelled
  if (error.domain == SECRET_ERROR) {
    return error.code == SECRET_ERROR_NO_SUCH_OBJECT;
  }
  if (error.domain != G_DBUS_ERROR) return false;
  switch (error.code) {
    case G_DBUS_ERROR_FAILED:
    case G_DBUS_ERROR_NO_MEMORY:
    case G_DBUS_ERROR_NOT_SUPPORTED:
    case G_DBUS_ERROR_LIMITS_EXCEEDED:
    case G_DBUS_ERROR_INVALID_ARGS:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_INVALID_SIGNATURE:
      return false;  // the service answered and refused
    default:
      return true;  // no owner, no reply, activation failed, access denied, disconnected ...
  }
}

// The categorised text of a libsecret failure, with the service's message stripped of the
// "GDBus.Error:name: " prefix of remote errors.
std::string error_text(GError* error) {
  if (error == nullptr) return store_failure_text(gerror_message(error));
  if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
    return kKeyringLockedText;
  g_dbus_error_strip_remote_error(error);
  return is_unreachable(*error) ? unreachable_store_text(error->message)
                                : store_failure_text(error->message);
}

// A connection of our own to the service, with a session for transferring secrets. Not
// libsecret's shared one, which would stay bound to a service that has gone away.
ServicePtr open_service(GErrorPtr& error) {
  GError* raw = nullptr;
  SecretService* service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                    SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  error.reset(raw);
  return ServicePtr(service);
}

struct ListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemsPtr = std::unique_ptr<GList, ListFree>;

// What the items found for one key hold: the first one's secret that could be unlocked, else
// Locked when one stayed locked.
SecretLookup lookup_of(GList* items) {
  bool locked = false;
  for (GList* at = items; at != nullptr; at = at->next) {
    SecretItem* item = SECRET_ITEM(at->data);
    if (secret_item_get_locked(item)) {
      locked = true;
      continue;
    }
    ValuePtr value(secret_item_get_secret(item));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // g_utf8_validate with a length refuses NUL bytes as well as malformed sequences.
    if (length > 0 && !g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
      return {SecretLookup::Kind::Unavailable, "",
              store_failure_text("the stored secret is not UTF-8 text")};
    }
    return {SecretLookup::Kind::Found, std::string(bytes, length), ""};
  }
  if (locked) return {SecretLookup::Kind::Locked, "", ""};
  return {SecretLookup::Kind::Missing, "", ""};
}

// The attributes that find the entry of `key`. The table borrows the texts.
AttributesPtr lookup_attributes(const std::string& key) {
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(kCredentialService));
  g_hash_table_insert(table.get(), const_cast<char*>("key"), const_cast<char*>(key.c_str()));
  return table;
}

// Text that can travel as a D-Bus string: UTF-8 without NUL.
bool is_bus_text(const std::string& text) {
  return !has_nul(text) && is_valid_utf8(text);
}

// Keeps one connection to the service for all calls and drops it after any failed call, so
// the next call connects anew: a service that went away and came back (a restarted keyring
// daemon) serves again without a restart of ours. The lock guards only the handle; no call
// to the service runs under it.
class SecretServiceStore final : public CredentialStore {
 public:
  SecretServiceStore() = default;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  SecretLookup read(const std::string& key) override;
  Status write(const std::string& key, const std::string& secret) override;
  Status remove(const std::string& key) override;

 private:
  // The kept connection (a reference of the caller's own), or a new one that is then kept.
  ServicePtr service(GErrorPtr& error);
  // Drops the kept connection when it is still `used`, after a call on it failed.
  void forget(SecretService* used);

  Mutex lock_;
  ServicePtr service_ SK_GUARDED_BY(lock_);
};

ServicePtr SecretServiceStore::service(GErrorPtr& error) {
  {
    MutexLock hold(lock_);
    if (service_) return ServicePtr(SECRET_SERVICE(g_object_ref(service_.get())));
  }
  ServicePtr fresh = open_service(error);
  if (!fresh) return fresh;
  MutexLock hold(lock_);
  if (!service_) service_.reset(SECRET_SERVICE(g_object_ref(fresh.get())));
  return fresh;
}

void SecretServiceStore::forget(SecretService* used) {
  ServicePtr dropped;  // released after the lock
  MutexLock hold(lock_);
  if (service_.get() == used) dropped = std::move(service_);
}

SecretLookup SecretServiceStore::read(const std::string& key) {
  if (!is_bus_text(key)) return {SecretLookup::Kind::Missing, "", ""};
  GErrorPtr error;
  ServicePtr service = this->service(error);
  if (!service) return {SecretLookup::Kind::Unavailable, "", error_text(error.get())};
  AttributesPtr attributes = lookup_attributes(key);
  GError* raw = nullptr;
  // A locked collection is asked to unlock (the desktop may prompt); one that stays locked
  // leaves its items locked, which is not the same as none.
  ItemsPtr items(secret_service_search_sync(
      service.get(), credential_schema(), attributes.get(),
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                     SECRET_SEARCH_LOAD_SECRETS),
      nullptr, &raw));
  error.reset(raw);
  if (error) {
    forget(service.get());
    return {SecretLookup::Kind::Unavailable, "", error_text(error.get())};
  }
  return lookup_of(items.get());
}

Status SecretServiceStore::write(const std::string& key, const std::string& secret) {
  if (!is_bus_text(key) || !is_bus_text(secret)) return fail(invalid_argument_text());
  GErrorPtr error;
  ServicePtr service = this->service(error);
  if (!service) return fail(error_text(error.get()));

  const std::string target = credential_target(key);
  AttributesPtr attributes = lookup_attributes(key);
  g_hash_table_insert(attributes.get(), const_cast<char*>("target"),
                      const_cast<char*>(target.c_str()));
  const std::string label = "StageKeeper: " + key;
  // The value copies the secret into libsecret's own non-pageable memory.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw = nullptr;
  // Replaces an item with the same attributes, so a second write of a key replaces the first.
  gboolean stored = secret_service_store_sync(service.get(), credential_schema(), attributes.get(),
                                              SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                              nullptr, &raw);
  error.reset(raw);
  if (!stored) {
    forget(service.get());
    return fail(error_text(error.get()));
  }
  return {};
}

Status SecretServiceStore::remove(const std::string& key) {
  if (!is_bus_text(key)) return {};  // no such entry can exist
  GErrorPtr error;
  ServicePtr service = this->service(error);
  if (!service) return fail(error_text(error.get()));
  AttributesPtr attributes = lookup_attributes(key);
  GError* raw = nullptr;
  // FALSE without an error means nothing matched, which is no failure.
  secret_service_clear_sync(service.get(), credential_schema(), attributes.get(), nullptr, &raw);
  error.reset(raw);
  if (error) {
    forget(service.get());
    return fail(error_text(error.get()));
  }
  return {};
}

}  // namespace

std::shared_ptr<CredentialStore> make_secret_service_store() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace sk
