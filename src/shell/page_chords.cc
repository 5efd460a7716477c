#include "shell/page_chords.h"

namespace sk {
namespace {

// The filter of the subclass: a chord is not the input method's; anything else goes to the
// filter of WebKit's context that the subclass derives from.
gboolean filter_key_event(WebKitInputMethodContext* context, GdkEventKey* event) {
  if (is_page_chord(event->keyval, static_cast<GdkModifierType>(event->state))) return FALSE;
  auto* own = G_OBJECT_GET_CLASS(context);
  auto* parent = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(g_type_class_peek_parent(own));
  return parent->filter_key_event(context, event);
}

void class_init(gpointer klass, gpointer) {
  WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass)->filter_key_event = filter_key_event;
}

// The subclass of `parent` (the type of WebKit's default context, not public), registered
// once per process like any GObject type.
GType chord_context_type(GType parent) {
  static GType type = 0;
  if (type != 0) return type;
  GTypeQuery query;
  g_type_query(parent, &query);
  if (query.type == 0) return 0;
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(query.class_size);
  info.class_init = class_init;
  info.instance_size = static_cast<guint16>(query.instance_size);
  type = g_type_register_static(parent, "SkChordInputMethodContext", &info, GTypeFlags(0));
  return type;
}

}  // namespace

bool is_page_chord(guint keyval, GdkModifierType state) {
  const guint modifiers = state & gtk_accelerator_get_default_mod_mask();
  return (keyval == GDK_KEY_u || keyval == GDK_KEY_U) &&
         modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
}

void attach_page_chords(WebKitWebView* view) {
  WebKitInputMethodContext* current = webkit_web_view_get_input_method_context(view);
  if (!current) return;
  GType type = chord_context_type(G_OBJECT_TYPE(current));
  if (type == 0 || !g_type_is_a(type, G_OBJECT_TYPE(current))) return;
  auto* context = WEBKIT_INPUT_METHOD_CONTEXT(g_object_new(type, nullptr));
  webkit_web_view_set_input_method_context(view, context);
  g_object_unref(context);  // the view keeps it
}

}  // namespace sk
