#include "shell/drag_drop.h"

#include <nlohmann/json.hpp>

#include "core/name_bytes.h"
#include "shell/page_events.h"

namespace sk {
namespace {

// One drag in progress over the view.
struct DragState {
  ShellWindows* windows = nullptr;
  GdkDragContext* context = nullptr;  // the drag the paths belong to; not owned
  bool requested = false;             // data asked for this drag
  bool entered = false;               // "enter" reported
  bool dropping = false;              // the data request belongs to a drop
  std::vector<std::string> paths;
  int x = 0, y = 0;
};

// Forgets the drag, keeping the registry.
void reset(DragState& s) {
  ShellWindows* windows = s.windows;
  s = DragState{};
  s.windows = windows;
}

void emit(DragState& s, std::string_view type) {
  deliver_page_event(*s.windows, kDragEvent, drag_event_payload(type, s.paths, s.x, s.y));
}

GdkAtom uri_list_atom() {
  return gdk_atom_intern_static_string("text/uri-list");
}

// Only files dragged in from outside are the shell's; a drag that starts in the page (or
// carries no file list) stays the web view's own HTML drag and drop.
bool is_file_drag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
  }
  return false;
}

void request_data(GtkWidget* widget, DragState& s, GdkDragContext* context, guint time) {
  s.context = context;
  s.requested = true;
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer data) {
  auto& s = *static_cast<DragState*>(data);
  if (!is_file_drag(context)) return FALSE;
  s.x = x;
  s.y = y;
  if (s.context != context) {
    reset(s);
    s.x = x;
    s.y = y;
    request_data(widget, s, context, time);  // "enter" follows when the paths arrive
  } else if (s.entered) {
    emit(s, "over");
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;  // the web view never sees the drag
}

void on_leave(GtkWidget*, GdkDragContext* context, guint time, gpointer data) {
  auto& s = *static_cast<DragState*>(data);
  if (context != s.context) return;
  // GTK also sends a leave right before a drop, with a real time stamp; only a leave with
  // time 0 means that the pointer went away.
  if (time == 0 && s.entered) {
    emit(s, "leave");
    reset(s);
  }
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer data) {
  auto& s = *static_cast<DragState*>(data);
  if (!is_file_drag(context)) return FALSE;
  s.x = x;
  s.y = y;
  s.dropping = true;
  request_data(widget, s, context, time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
             guint, guint time, gpointer data) {
  auto& s = *static_cast<DragState*>(data);
  if (context != s.context || !s.requested) return;  // the web view's own drag
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const guchar* bytes = gtk_selection_data_get_data(selection);
  gint length = gtk_selection_data_get_length(selection);
  s.paths =
      bytes && length > 0
          ? paths_from_uri_list({reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)})
          : std::vector<std::string>{};
  if (!s.dropping) {
    if (!s.entered) emit(s, "enter");
    s.entered = true;
    return;
  }
  emit(s, "drop");
  gtk_drag_finish(context, !s.paths.empty(), FALSE, time);
  reset(s);
}

gboolean refuse_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag(context)) return FALSE;
  gdk_drag_status(context, GdkDragAction(0), time);
  return TRUE;
}

gboolean refuse_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_file_drag(context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < uri_list.size()) {
    size_t end = uri_list.find('\n', start);
    if (end == std::string_view::npos) end = uri_list.size();
    std::string line(uri_list.substr(start, end - start));
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    char* path = g_filename_from_uri(line.c_str(), nullptr, nullptr);  // file: URIs only
    if (path) paths.emplace_back(path);
    g_free(path);
  }
  return paths;
}

std::string drag_event_payload(std::string_view type, const std::vector<std::string>& paths, int x,
                               int y) {
  // The paths go in their interface form, so drop_paths gets back exactly their bytes.
  std::vector<std::string> forms;
  forms.reserve(paths.size());
  for (const std::string& path : paths) forms.push_back(name_to_json(path));
  nlohmann::json payload = {
      {"type", std::string(type)}, {"paths", forms}, {"position", {{"x", x}, {"y", y}}}};
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void attach_drag_drop(WebKitWebView* view, ShellWindows* windows) {
  auto* state = new DragState;
  state->windows = windows;
  g_object_set_data_full(G_OBJECT(view), "sk-drag-state", state,
                         [](gpointer p) { delete static_cast<DragState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
}

void refuse_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(refuse_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(refuse_drop), nullptr);
}

}  // namespace sk
