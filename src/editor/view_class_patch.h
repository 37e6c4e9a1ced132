#pragma once

#include <gtk/gtk.h>

class CNotebook;

// The editor's handlers in the view's class record: clipboard handlers that
// carry drawings, and the rules and frames painted under the text. Every
// view of the type shares the record, so the toolkit's own layer painter is
// kept to chain to.
class CViewClassPatch {
 public:
  // Patches the class record once, and ties `notebook`'s view to it.
  static void Install(CNotebook& notebook);

 private:
  static CNotebook* Of(GtkTextView* view);
  static bool CopyInk(GtkTextView* view, bool cut);
  static void Cut(GtkTextView* view);
  static void Copy(GtkTextView* view);
  static void Paste(GtkTextView* view);
  static void DrawLayer(GtkTextView* view, GtkTextViewLayer layer, cairo_t* cr);

  static void (*draw_layer)(GtkTextView*, GtkTextViewLayer, cairo_t*);
};
