/*
 * Holds the open note's buffer and state for the saver and the view, and tells listeners of
 * changes through signals. Initialise must run before Undo is used: it registers the note formats
 * and builds the undo manager from hooks that call back into this document's capture, insert and
 * drawing-edit code. LoadText and SerializeText go through the format set by SetFormat and fall
 * back to the buffer's raw text without one. Change times are kept here, while the saver reads and
 * clears them.
 */
#include "document/note_document.h"

#include "document/document_format.h"
#include "document/note_objects.h"
#include "document/undo_manager.h"
#include "ink/drawing_model.h"

CNoteDocument::CNoteDocument(Glib::RefPtr<Gsv::Buffer> textBuffer) : buffer(std::move(textBuffer)) {}

CNoteDocument::~CNoteDocument() = default;

// The view hooks are stored first because the undo manager is handed a copy of `replaced`.
void CNoteDocument::Initialise(SViewHooks hooks) {
  view_hooks = std::move(hooks);
  RegisterNoteFormats(*this);
  CUndoManager::Hooks undo;
  undo.capture = [this](const GtkTextIter& start, const GtkTextIter& end) { return CaptureContent(start, end); };
  undo.insert = [this](int offset, const SUndoContent& content) { return InsertContent(offset, content); };
  undo.edit = [this](int offset, const SObjectEdit& edit, bool undone) { ApplyDrawingEdit(offset, edit, undone); };
  undo.replaced = view_hooks.replaced;
  undo_manager = std::make_unique<CUndoManager>(buffer->gobj(), undo);
}

void CNoteDocument::InsertDrawing(GtkTextBuffer* into, GtkTextIter* where, std::shared_ptr<CDrawingModel> model) {
  GtkTextChildAnchor* anchor = note_objects::InsertDrawing(into, where, model);
  drawing_anchored.emit(anchor, model);
}

void CNoteDocument::InsertVerbatim(const std::function<void()>& insert) {
  // The outer value is restored afterwards, so a nested call leaves verbatim on until the
  // outermost call returns.
  const bool outer = verbatim;
  verbatim = true;
  insert();
  verbatim = outer;
}

void CNoteDocument::NoteChange(gint64 now) {
  // A zero `last` means no change is pending, so `first` restarts; for example, changes at 5 and 9
  // with none pending give first 5 and last 9.
  if (times.last == 0) times.first = now;
  times.last = now;
  changed.emit();
}

void CNoteDocument::Empty(const Glib::RefPtr<Gtk::TextBuffer>& textBuffer) {
  textBuffer->remove_all_tags(textBuffer->begin(), textBuffer->end());
  textBuffer->set_text("");
}

std::string CNoteDocument::SerializeText() const {
  // With no serializer the buffer text is returned with hidden characters included.
  return format.serialize ? format.serialize(buffer->begin(), buffer->end()) : std::string(buffer->get_text(true));
}

void CNoteDocument::LoadText(const std::string& bytes, bool keepLine) {
  // The cursor line is read before the buffer is emptied, so a reload can return to it.
  const int line = buffer->get_insert()->get_iter().get_line();
  buffer->begin_not_undoable_action();
  Empty(buffer);
  // Before the text comes in: its images are found from the note's folder.
  loading.emit();
  if (!bytes.empty()) {
    Gtk::TextIter start = buffer->begin();
    if (format.deserialize)
      format.deserialize(start, bytes);
    else
      buffer->insert(start, bytes);
  }
  buffer->end_not_undoable_action();
  if (keepLine && line < buffer->get_line_count())
    buffer->place_cursor(buffer->get_iter_at_line(line));
  else if (keepLine)
    buffer->place_cursor(buffer->end());
  else
    buffer->place_cursor(buffer->begin());
}

void CNoteDocument::SetReadOnly(bool readOnly) {
  // The field is set before the signal, so listeners that call ReadOnly() see the new value.
  read_only = readOnly;
  read_only_changed.emit(readOnly);
}
