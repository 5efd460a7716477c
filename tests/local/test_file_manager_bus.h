// A stand-in org.freedesktop.FileManager1 on the test's session bus (the private one of
// dbus-run-session). It owns the name on a connection of its own, answers ShowFolders and
// ShowItems at once and records each call as "Method uri uri ...". Its main loop runs on a
// thread of its own, stopped and joined by the destructor. Use from one test thread.
#pragma once

#include <gio/gio.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sk::test {

// The constructor registers the object, starts the loop thread and only then requests the name, so
// whoever finds the name on the bus also gets an answer. If a step before the thread fails, the
// object stays unused and ready() is false.
class FakeFileManagerBus {
 public:
  FakeFileManagerBus() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    // Without the variable GLib may find a session bus in other ways, such as the user's own.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return;
    // A connection of its own can be closed by the destructor, which gives the name back to the
    // bus. The shared one from g_bus_get_sync belongs to the whole process.
    conn_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!conn_) return;
    g_main_context_push_thread_default(context_);  // calls are dispatched in our loop
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &FakeFileManagerBus::on_call, nullptr, nullptr, {nullptr}};
    // The object path is served with this as user data, so the instance must stay where it is;
    // hence no copies.
    registration_ =
        g_dbus_connection_register_object(conn_, "/org/freedesktop/FileManager1",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
    thread_ = std::thread([this] { g_main_loop_run(loop_); });
    owned_ = request_name();
  }
  // The order matters: the loop thread must have ended before the connection, the loop and the
  // context it uses are released.
  ~FakeFileManagerBus() {
    if (conn_ && registration_) g_dbus_connection_unregister_object(conn_, registration_);
    if (thread_.joinable()) {
      // The quit runs as a callback inside the loop. Called directly, it could come before
      // g_main_loop_run has started, which would then run forever, and join would hang.
      g_main_context_invoke(
          context_,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
      thread_.join();
    }
    if (conn_) {
      g_dbus_connection_close_sync(conn_, nullptr, nullptr);
      g_object_unref(conn_);
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  FakeFileManagerBus(const FakeFileManagerBus&) = delete;
  FakeFileManagerBus& operator=(const FakeFileManagerBus&) = delete;

  // The name is ours on the session bus.
  bool ready() const { return owned_; }
  // Returns a copy, since the loop thread may append while the test reads.
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }

 private:
  // GLib checks the arguments against this description before it calls on_call, which can
  // therefore unpack them without a check.
  static constexpr const char* kIntrospection =
      "<node><interface name='org.freedesktop.FileManager1'>"
      "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' "
      "direction='in'/></method>"
      "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' "
      "direction='in'/></method>"
      "</interface></node>";

  // Any answer but 1, as when another connection holds the name, leaves ready() false.
  bool request_name() {
    GVariant* reply = g_dbus_connection_call_sync(
        conn_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                      gpointer self_ptr) {
    auto* self = static_cast<FakeFileManagerBus*>(self_ptr);
    std::string call = method;
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // "as" yields an iterator that must be freed; "&s" only borrows the text from params.
    g_variant_get(params, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) call += std::string(" ") + uri;
    g_variant_iter_free(uris);
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      self->calls_.push_back(call);
    }
    // Recorded before it is answered: a caller that has its reply will find the call in calls().
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Declared before loop_, whose initializer uses it.
  GMainContext* context_;
  GMainLoop* loop_;
  GDBusConnection* conn_ = nullptr;
  guint registration_ = 0;
  bool owned_ = false;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> calls_;  // guarded by mu_
};

}  // namespace sk::test
