/*
 * Launches the desktop's default handlers and asks the file manager over D-Bus to show an item.
 * Addresses pass a scheme check before they are launched. Revealing tries the session bus first
 * and falls back to opening the containing folder when there is no bus or the call fails. `done`
 * is called once on each path, either before reveal_item returns or later from the D-Bus reply.
 */
#include "shell/opener.h"

#include <gio/gio.h>

#include <cctype>
#include <memory>

#include "core/debug_log.h"
#include "core/glib_ptr.h"

namespace sk {
namespace {

// Takes over the error: the caller's pointer dangles afterwards and must not be used again.
std::string gerror_text(GError* error) {
  std::string text = gerror_message(error);
  g_clear_error(&error);
  return text;
}

Status open_folder_of(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GFile> parent(g_file_get_parent(file.get()));
  // The root folder has no parent, so "/" is opened itself.
  GFile* folder = parent ? parent.get() : file.get();
  GCharPtr uri(g_file_get_uri(folder));
  GError* error = nullptr;
  bool ok = g_app_info_launch_default_for_uri(uri.get(), nullptr, &error);
  if (!ok) return fail(gerror_text(error));
  return {};
}

struct RevealRequest {
  std::string path;
  std::function<void(Status)> done;
};

void on_show_items(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes the request back from the finished call, so it is freed on both branches.
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    request->done({});
    return;
  }
  const std::string why = gerror_text(error);  // frees the error
  debug_log([&] { return "file manager did not show the item, opening its folder: " + why; });
  request->done(open_folder_of(request->path));  // no file manager service: open the folder
}

}  // namespace

bool is_openable_url(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto rest = url.substr(colon + 1);
  if (scheme == "mailto" || scheme == "tel") return true;
  return (scheme == "http" || scheme == "https") && rest.starts_with("//");
}

Status open_url(const std::string& url) {
  if (!is_openable_url(url)) return fail("Not allowed to open " + url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    return fail(gerror_text(error));
  }
  return {};
}

void reveal_item(const std::string& path, std::function<void(Status)> done) {
  if (path.empty() || path[0] != '/') {
    done(fail("Not an absolute path: " + path));
    return;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    const std::string why = gerror_text(error);  // frees the error
    debug_log([&] { return "no session bus for the file manager, opening the folder: " + why; });
    done(open_folder_of(path));
    return;
  }
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    g_object_unref(bus);
    done(fail("Not an absolute path: " + path));
    return;
  }
  const char* uris[] = {uri, nullptr};
  // The call runs asynchronously with a limit of 5 seconds. g_variant_new copies the URI list and
  // the pending call holds its own reference to the bus, so both can be released right after.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                         nullptr, on_show_items, new RevealRequest{path, std::move(done)});
  g_free(uri);
  g_object_unref(bus);
}

}  // namespace sk
