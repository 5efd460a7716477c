/*
 * Each posted closure becomes a one-shot idle source that owns its heap copy; GLib frees the copy
 * after the run, or when the source is destroyed unrun.
 */
#include "shell/glib_main_thread.h"

#include <glib.h>

namespace sk {

bool GlibMainThread::post(std::function<void()> task) {
  if (stopped_) return false;
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

bool on_main_thread() {
  return g_main_context_is_owner(g_main_context_default());
}

}  // namespace sk
