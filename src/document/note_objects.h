#pragma once

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

#include "ink/pen_rules.h"

class CDrawingModel;

// The buffer's object characters (U+FFFC): which of them hold a drawing,
// and one walk over a range that saving, copying and undo share. A drawing
// model is attached to its anchor and lives as long as the anchor does, so
// the question "is there a drawing here" never depends on which widgets a
// view has made for it.
namespace note_objects {

// How the buffer shows an anchor, an image and a typed U+FFFC alike.
constexpr char kObject[] = "\xEF\xBF\xBC";

enum class EObject {
  LITERAL,  // a U+FFFC the user typed: text
  ANCHOR,   // an anchor the editor put in front of a checkbox or image
  DRAWING,  // an anchor holding a drawing
  PIXBUF,   // an image put in the buffer itself
};

// Inserts an anchor holding `model` at `where`, which ends up after it.
GtkTextChildAnchor* InsertDrawing(GtkTextBuffer* buffer, GtkTextIter* where, std::shared_ptr<CDrawingModel> model);

// The drawing at the position, or null.
CDrawingModel* DrawingAt(const GtkTextIter* at);
std::shared_ptr<CDrawingModel> SharedDrawingAt(const GtkTextIter* at);
// The object at the position; LITERAL for any other character too.
EObject ObjectAt(const GtkTextIter* at);
// The character at the position as the pen's placement rules see it.
pen_rules::ECharKind CharKindAt(const GtkTextIter* at);

// The slice of a range, freed with the holder.
using Slice = std::unique_ptr<gchar, decltype(&g_free)>;

// Walks [start, end): the runs of text between object characters go to
// `text(data, size)` and each object to `object(iter, kind)`, in order;
// the runs point into the returned slice. The slice is scanned for U+FFFC
// with memmem: walking the buffer position by position costs several times
// more than writing the file on a long note with drawings.
template <class Text, class Object>
Slice Walk(GtkTextBuffer* buffer, const GtkTextIter* start, const GtkTextIter* end, Text text, Object object) {
  Slice slice(gtk_text_buffer_get_slice(buffer, start, end, TRUE), g_free);
  const char* p = slice.get();
  const char* stop = p + std::strlen(p);
  int offset = gtk_text_iter_get_offset(start);
  for (;;) {
    const char* hit = static_cast<const char*>(memmem(p, size_t(stop - p), kObject, 3));
    if (!hit) {
      text(p, size_t(stop - p));
      break;
    }
    text(p, size_t(hit - p));
    offset += int(g_utf8_strlen(p, hit - p));
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, offset);
    object(at, ObjectAt(&at));
    offset += 1;
    p = hit + 3;
  }
  return slice;
}

}  // namespace note_objects
