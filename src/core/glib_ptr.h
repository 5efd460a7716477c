// Owning pointers for what GLib hands out (objects, errors, strings), each released with
// GLib's own function when it goes, and the message of a GLib error. Header only, for the
// modules that link GLib (the local file helpers, the keyring store, the shell).
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace sk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

// The error's message, or "unknown error" when a call failed without setting one.
inline std::string gerror_message(const GError* error) {
  return error != nullptr ? error->message : "unknown error";
}

}  // namespace sk
