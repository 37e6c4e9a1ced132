#include "drawing/ink_shade.h"

namespace {

// A non-null data pointer under this key marks the view's ink as on dark; no data means light.
const char kInkOnDark[] = "quillon-ink-on-dark";

}  // namespace

bool InkOnDark(const Gtk::Widget* view) {
  return view && g_object_get_data(G_OBJECT(view->gobj()), kInkOnDark) != nullptr;
}

void SetInkOnDark(Gtk::Widget& view, bool dark) {
  g_object_set_data(G_OBJECT(view.gobj()), kInkOnDark, dark ? GINT_TO_POINTER(1) : nullptr);
}
