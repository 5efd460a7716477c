// The credential store on the freedesktop Secret Service (gnome-keyring, KWallet, ...), through
// libsecret's SecretService calls. Entries carry the attributes "service" ("tw-stagekeeper"),
// "key" and "target" and live in the default collection. The SecretService calls always talk
// to the session bus; libsecret's password calls could instead pick its file backend (inside a
// sandbox or by SECRET_BACKEND), which would put our secrets into a file.
#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "core/glib_ptr.h"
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
    return error.code == SECRET_ERROR_IS_LOCKED || error.code == SECRET_ERROR_NO_SUCH_OBJECT;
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
  g_dbus_error_strip_remote_error(error);
  return is_unreachable(*error) ? unreachable_store_text(error->message)
                                : store_failure_text(error->message);
}

// The shared connection to the service, with a session for transferring secrets.
ServicePtr connect(GErrorPtr& error) {
  GError* raw = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  error.reset(raw);
  return ServicePtr(service);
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

class SecretServiceStore final : public CredentialStore {
 public:
  SecretServiceStore() = default;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  SecretLookup read(const std::string& key) override;
  Status write(const std::string& key, const std::string& secret) override;
  Status remove(const std::string& key) override;
};

SecretLookup SecretServiceStore::read(const std::string& key) {
  if (!is_bus_text(key)) return {SecretLookup::Kind::Missing, "", ""};
  GErrorPtr error;
  ServicePtr service = connect(error);
  if (!service) return {SecretLookup::Kind::Unavailable, "", error_text(error.get())};
  AttributesPtr attributes = lookup_attributes(key);
  GError* raw = nullptr;
  ValuePtr value(secret_service_lookup_sync(service.get(), credential_schema(), attributes.get(),
                                            nullptr, &raw));
  error.reset(raw);
  if (error) return {SecretLookup::Kind::Unavailable, "", error_text(error.get())};
  if (!value) return {SecretLookup::Kind::Missing, "", ""};

  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // g_utf8_validate with a length refuses NUL bytes as well as malformed sequences.
  if (length > 0 && !g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
    return {SecretLookup::Kind::Unavailable, "",
            store_failure_text("the stored secret is not UTF-8 text")};
  }
  return {SecretLookup::Kind::Found, std::string(bytes, length), ""};
}

Status SecretServiceStore::write(const std::string& key, const std::string& secret) {
  if (!is_bus_text(key) || !is_bus_text(secret)) return fail(invalid_argument_text());
  GErrorPtr error;
  ServicePtr service = connect(error);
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
  if (!stored) return fail(error_text(error.get()));
  return {};
}

Status SecretServiceStore::remove(const std::string& key) {
  if (!is_bus_text(key)) return {};  // no such entry can exist
  GErrorPtr error;
  ServicePtr service = connect(error);
  if (!service) return fail(error_text(error.get()));
  AttributesPtr attributes = lookup_attributes(key);
  GError* raw = nullptr;
  // FALSE without an error means nothing matched, which is no failure.
  secret_service_clear_sync(service.get(), credential_schema(), attributes.get(), nullptr, &raw);
  error.reset(raw);
  if (error) return fail(error_text(error.get()));
  return {};
}

}  // namespace

std::shared_ptr<CredentialStore> make_secret_service_store() {
  return std::make_shared<SecretServiceStore>();
}

}  // namespace sk
