#pragma once

#include <gtkmm/textbuffer.h>

#include <memory>
#include <string>
#include <vector>

class CNoteDocument;

// The buffer's serialisation formats: "text/quillon-markdown" (note files,
// private clipboard) and "text/plain" (export, plain clipboard).
void RegisterNoteFormats(CNoteDocument& document);

// Serialises [start, end) as the registered formats do.
std::string SerializeNote(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const Gtk::TextIter& start,
                          const Gtk::TextIter& end, bool plain = false);

// [start, end) in the private form, kept as its parts: the range's text
// and the drawings' own storage links, shared rather than copied. The
// bytes, and the plain form, are made from it later, after the range has
// changed or gone.
struct SNoteExcerpt {
  struct SLink {
    size_t offset;  // where in `text` the link stands
    std::shared_ptr<const std::string> link;
  };
  std::string text;
  std::vector<SLink> links;
  std::string Private() const;
  // Each drawing link becomes its PNG link, at the drawing's own size.
  std::string Plain() const;
};
SNoteExcerpt ExcerptNote(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const Gtk::TextIter& start,
                         const Gtk::TextIter& end);

// Empties the buffer, as CNoteDocument::Empty does.
void EmptyBuffer(const Glib::RefPtr<Gtk::TextBuffer>& buffer);

// Inserts note bytes at `where` through the registered deserialiser.
bool DeserializeNote(const Glib::RefPtr<Gtk::TextBuffer>& buffer, Gtk::TextIter& where, const std::string& bytes);
