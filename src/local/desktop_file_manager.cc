// The desktop file manager over GDBus (org.freedesktop.FileManager1) and GIO's default
// handler for folders.
#include <gio/gio.h>

#include <memory>

#include "local/file_manager.h"

namespace sk {
namespace {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// ShowFolders([uri], ""): true when the file manager took the request.
bool show_over_bus(const char* uri) {
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, GObjectUnref> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  ErrorPtr bus_error(raw);
  if (!bus) return false;
  const gchar* uris[] = {uri, nullptr};
  raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowFolders", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(kFileManagerBusTimeout.count()), nullptr, &raw);
  ErrorPtr call_error(raw);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

class DesktopFileManager : public FileManager {
 public:
  Status show_folder(const std::string& path) override {
    GError* raw = nullptr;
    std::unique_ptr<gchar, GFree> uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    ErrorPtr uri_error(raw);
    if (!uri) return fail(uri_error ? uri_error->message : "invalid path");
    if (show_over_bus(uri.get())) return {};
    raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw)) return {};
    ErrorPtr launch_error(raw);
    return fail(launch_error ? launch_error->message : "no program opens folders");
  }
};

}  // namespace

std::unique_ptr<FileManager> make_desktop_file_manager() {
  return std::make_unique<DesktopFileManager>();
}

}  // namespace sk
