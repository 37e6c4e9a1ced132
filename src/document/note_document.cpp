#include "document/note_document.h"

CNoteDocument::CNoteDocument(Glib::RefPtr<Gsv::Buffer> textBuffer) : buffer(std::move(textBuffer)) {}

void CNoteDocument::NoteChange(gint64 now) {
  if (times.last == 0) times.first = now;
  times.last = now;
  changed.emit();
}

void CNoteDocument::Empty(const Glib::RefPtr<Gtk::TextBuffer>& textBuffer) {
  textBuffer->remove_all_tags(textBuffer->begin(), textBuffer->end());
  textBuffer->set_text("");
}

std::string CNoteDocument::SerializeText() const {
  return format.serialize ? format.serialize(buffer->begin(), buffer->end()) : std::string(buffer->get_text(true));
}

void CNoteDocument::LoadText(const std::string& bytes, bool keepLine) {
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
  read_only = readOnly;
  read_only_changed.emit(readOnly);
}
