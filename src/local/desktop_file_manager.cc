// The desktop file manager over GDBus (org.freedesktop.FileManager1) and GIO's default
// handler for folders.
#include <gio/gio.h>

#include <memory>

#include "core/glib_ptr.h"
#include "local/file_manager.h"

namespace sk {
namespace {

// ShowFolders([uri], ""): true when the file manager took the request.
bool show_over_bus(const char* uri) {
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  // The holder takes the error only after the call has filled `raw`, so it is freed on every
  // return; on success it holds null.
  GErrorPtr bus_error(raw);
  if (!bus) return false;
  // The "^as" format reads a C array of strings up to its closing null.
  const gchar* uris[] = {uri, nullptr};
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowFolders", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(kFileManagerBusTimeout.count()), nullptr, &raw);
  GErrorPtr call_error(raw);
  // No reply covers a missing service, a refused call and a timeout alike; the caller then tries
  // the fallback.
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

// Turns the path into a file URI, tries the session bus, and uses the default handler only when
// the bus call fails. The bus error is dropped, so a caller sees only the fallback's message.
class DesktopFileManager : public FileManager {
 public:
  Status show_folder(const std::string& path) override {
    GError* raw = nullptr;
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    GErrorPtr uri_error(raw);
    if (!uri) return fail(uri_error ? uri_error->message : "invalid path");
    if (show_over_bus(uri.get())) return {};
    raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw)) return {};
    GErrorPtr launch_error(raw);
    return fail(launch_error ? launch_error->message : "no program opens folders");
  }
};

}  // namespace

std::unique_ptr<FileManager> make_desktop_file_manager() {
  return std::make_unique<DesktopFileManager>();
}

}  // namespace sk
