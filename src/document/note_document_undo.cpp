// What undo takes away and puts back: text, drawings and the anchors of
// checkboxes and images.
#include <glib.h>

#include "document/document_format.h"
#include "document/note_document.h"
#include "document/note_objects.h"
#include "document/undo_manager.h"
#include "ink/drawing_edit.h"
#include "ink/drawing_model.h"

namespace {

using note_objects::EObject;
using note_objects::kObject;

// A pen gesture's change of a drawing, as the undo history keeps it.
struct SDrawingUndo : SObjectEdit {
  explicit SDrawingUndo(std::shared_ptr<const SDrawingEdit> change) : edit(std::move(change)) {}
  std::shared_ptr<const SDrawingEdit> edit;
};

}  // namespace

SUndoContent CNoteDocument::CaptureContent(const GtkTextIter& start, const GtkTextIter& end) {
  SUndoContent content;
  content.length = gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(&start);
  note_objects::Walk(
      buffer->Gtk::TextBuffer::gobj(), &start, &end,
      [&content](const char* data, size_t size) { content.text.append(data, size); },
      [&content](const GtkTextIter& at, EObject kind) {
        content.text.append(kObject, 3);
        SUndoObject object;
        if (kind == EObject::DRAWING) {
          object.kind = SUndoObject::DRAWING;
          object.link = note_objects::DrawingAt(&at)->Serialize();
        } else if (kind == EObject::ANCHOR) {
          object.kind = SUndoObject::ANCHOR;
        }
        content.objects.push_back(object);
      });
  return content;
}

int CNoteDocument::InsertContent(int offset, const SUndoContent& content) {
  // Counted, not assumed: a link that no longer reads as a drawing would
  // come back as text.
  const int before = buffer->get_char_count();
  const std::string& text = content.text;
  size_t from = 0;
  for (const SUndoObject& object : content.objects) {
    size_t hit = text.find(kObject, from);
    if (hit == std::string::npos) break;
    Gtk::TextIter at = buffer->get_iter_at_offset(offset);
    at = buffer->insert(at, text.data() + from, text.data() + hit);
    offset = at.get_offset();
    if (object.kind == SUndoObject::DRAWING) {
      int count = buffer->get_char_count();
      DeserializeNote(buffer, at, object.link);
      offset += buffer->get_char_count() - count - 1;
    } else if (object.kind == SUndoObject::ANCHOR) {
      // Bare, as the editor leaves it while the region shows its markup;
      // the next pass puts the widget back or erases it.
      buffer->create_child_anchor(at);
      Gtk::TextIter start = buffer->get_iter_at_offset(offset), next = start;
      next.forward_char();
      if (view_hooks.bare_anchor) view_hooks.bare_anchor(start, next);
    } else {
      buffer->insert(at, kObject);
    }
    ++offset;
    from = hit + 3;
  }
  Gtk::TextIter at = buffer->get_iter_at_offset(offset);
  buffer->insert(at, text.data() + from, text.data() + text.size());
  return buffer->get_char_count() - before;
}

void CNoteDocument::DrawingEdited(int offset, std::shared_ptr<const SDrawingEdit> edit) {
  undo_manager->Edited(offset, std::make_shared<SDrawingUndo>(std::move(edit)));
}

void CNoteDocument::ApplyDrawingEdit(int offset, const SObjectEdit& edit, bool undo) {
  const auto* change = dynamic_cast<const SDrawingUndo*>(&edit);
  const Gtk::TextIter at = buffer->get_iter_at_offset(offset);
  CDrawingModel* drawing = note_objects::DrawingAt(at.gobj());
  if (!change || !drawing) return;
  drawing->Apply(*change->edit, undo);
  NoteChange(g_get_monotonic_time());
}
