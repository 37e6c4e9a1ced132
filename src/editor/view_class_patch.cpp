#include "editor/view_class_patch.h"

#include "drawing/pen_input.h"
#include "editor/note_clipboard.h"
#include "editor/notebook.h"
#include "editor/under_layer.h"

void (*CViewClassPatch::draw_layer)(GtkTextView*, GtkTextViewLayer, cairo_t*) = nullptr;

CNotebook* CViewClassPatch::Of(GtkTextView* view) {
  return static_cast<CNotebook*>(g_object_get_data(G_OBJECT(view), "cppobj"));
}

// Clipboard handlers: the excerpt travels in the private format, with
// the drawings, and as plain markdown for other programs.
// Selected ink goes to the clipboard as a drawing of its own.
bool CViewClassPatch::CopyInk(GtkTextView* view, bool cut) {
  CNotebook* notebook = Of(view);
  if (!notebook) return false;
  std::shared_ptr<const std::string> link = notebook->Pen().SelectionLink();
  if (!link) return false;
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  CopyInkToClipboard(gtk_text_view_get_buffer(view), clipboard, std::move(link));
  if (cut) notebook->Pen().DeleteSelection();
  return true;
}

void CViewClassPatch::Cut(GtkTextView* view) {
  if (CopyInk(view, true)) return;
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  // One user action: the cut is one undo step.
  gtk_text_buffer_begin_user_action(buffer);
  CopySelectionToClipboard(buffer, clipboard, true, true, gtk_text_view_get_editable(view));
  gtk_text_buffer_end_user_action(buffer);
  gtk_text_view_scroll_mark_onscreen(view, gtk_text_buffer_get_insert(buffer));
}

void CViewClassPatch::Copy(GtkTextView* view) {
  if (CopyInk(view, false)) return;
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  CopySelectionToClipboard(gtk_text_view_get_buffer(view), clipboard, false, true, true);
}

void CViewClassPatch::Paste(GtkTextView* view) { PasteClipboard(view); }

// Rules and code-block frames go under the text of every editor view.
void CViewClassPatch::DrawLayer(GtkTextView* view, GtkTextViewLayer layer, cairo_t* cr) {
  if (draw_layer) draw_layer(view, layer, cr);
  if (layer != GTK_TEXT_VIEW_LAYER_BELOW) return;
  if (CNotebook* notebook = Of(view)) PaintUnderLayer(*notebook, notebook->SourceBuffer(), notebook->Margin(), cr);
}

void CViewClassPatch::Install(CNotebook& notebook) {
  auto* klass = GTK_TEXT_VIEW_CLASS(G_OBJECT_GET_CLASS(notebook.gobj()));
  g_object_set_data(G_OBJECT(notebook.gobj()), "cppobj", &notebook);
  InstallFileDrops(GTK_TEXT_VIEW(notebook.gobj()));
  // Every view of this type shares the record: patch it once only, or the
  // saved layer painter would be our own.
  if (klass->cut_clipboard == Cut) return;
  draw_layer = klass->draw_layer;
  klass->cut_clipboard = Cut;
  klass->copy_clipboard = Copy;
  klass->paste_clipboard = Paste;
  klass->draw_layer = DrawLayer;

  // Cursor movement and word selection as in a plain text view.
  GtkWidget* plain = gtk_text_view_new();
  g_object_ref_sink(plain);
  auto* plainClass = GTK_TEXT_VIEW_CLASS(G_OBJECT_GET_CLASS(plain));
  klass->move_cursor = plainClass->move_cursor;
  klass->extend_selection = plainClass->extend_selection;
  gtk_widget_destroy(plain);
  g_object_unref(plain);
}
