/*
 * Attaches drawing models to text child anchors and tells the buffer's object characters apart.
 * Each drawing anchor carries a heap-held shared pointer under one quark, so the model lives as
 * long as the anchor holds that data. The lookups read that data, or its absence, to report the
 * drawing, the object kind, or the pen's view of a character.
 */
#include "document/note_objects.h"

#include "ink/drawing_model.h"

namespace note_objects {

namespace {

GQuark DrawingQuark() {
  static const GQuark quark = g_quark_from_static_string("ql-drawing-model");
  return quark;
}

// Runs when the anchor is finalised or the data is replaced, dropping this reference to the model.
void FreeModel(gpointer data) { delete static_cast<std::shared_ptr<CDrawingModel>*>(data); }

const std::shared_ptr<CDrawingModel>* Attached(const GtkTextIter* at) {
  GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(at);
  if (!anchor) return nullptr;
  return static_cast<const std::shared_ptr<CDrawingModel>*>(g_object_get_qdata(G_OBJECT(anchor), DrawingQuark()));
}

}  // namespace

GtkTextChildAnchor* InsertDrawing(GtkTextBuffer* buffer, GtkTextIter* where, std::shared_ptr<CDrawingModel> model) {
  // A mark that moves with insertions keeps `where` after the anchor.
  GtkTextMark* mark = gtk_text_buffer_create_mark(buffer, nullptr, where, FALSE);
  GtkTextChildAnchor* anchor = gtk_text_child_anchor_new();
  g_object_set_qdata_full(G_OBJECT(anchor), DrawingQuark(), new std::shared_ptr<CDrawingModel>(std::move(model)),
                          FreeModel);
  gtk_text_buffer_insert_child_anchor(buffer, where, anchor);
  // Once inserted, the buffer holds its own reference, so the returned anchor stays valid while it
  // remains in the buffer.
  g_object_unref(anchor);
  gtk_text_buffer_get_iter_at_mark(buffer, where, mark);
  gtk_text_buffer_delete_mark(buffer, mark);
  return anchor;
}

CDrawingModel* DrawingAt(const GtkTextIter* at) {
  const std::shared_ptr<CDrawingModel>* model = Attached(at);
  return model ? model->get() : nullptr;
}

std::shared_ptr<CDrawingModel> SharedDrawingAt(const GtkTextIter* at) {
  const std::shared_ptr<CDrawingModel>* model = Attached(at);
  return model ? *model : nullptr;
}

EObject ObjectAt(const GtkTextIter* at) {
  if (GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(at))
    return g_object_get_qdata(G_OBJECT(anchor), DrawingQuark()) ? EObject::DRAWING : EObject::ANCHOR;
  return gtk_text_iter_get_pixbuf(at) ? EObject::PIXBUF : EObject::LITERAL;
}

pen_rules::ECharKind CharKindAt(const GtkTextIter* at) {
  using pen_rules::ECharKind;
  // The end position has no character and is treated as text.
  if (gtk_text_iter_is_end(at)) return ECharKind::TEXT;
  if (GtkTextChildAnchor* anchor = gtk_text_iter_get_child_anchor(at)) {
    if (g_object_get_qdata(G_OBJECT(anchor), DrawingQuark())) return ECharKind::DRAWING;
    // The list is newly allocated and must be freed; a non-empty list means some view has made a
    // widget at this anchor.
    GList* widgets = gtk_text_child_anchor_get_widgets(anchor);
    const bool shown = widgets != nullptr;
    g_list_free(widgets);
    return shown ? ECharKind::WIDGET : ECharKind::BARE_ANCHOR;
  }
  const gunichar c = gtk_text_iter_get_char(at);
  // GTK returns U+FFFC for images and typed object characters alike, so both count as blank, like
  // whitespace.
  return c == 0xFFFC || g_unichar_isspace(c) ? ECharKind::BLANK : ECharKind::TEXT;
}

}  // namespace note_objects
