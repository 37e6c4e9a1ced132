/*
 * Serialises the note buffer to its Markdown form, each drawing written as its link, and reads
 * that form back, turning well-formed drawing links into drawings. RegisterNoteFormats installs
 * the private and plain serialisers and the private deserialiser on the buffer and hands the
 * document the same pair as callables; SerializeNote and DeserializeNote take the same paths. An
 * SNoteExcerpt holds a range as text plus shared links, so its bytes can be assembled after the
 * buffer has changed.
 */
#include "document/document_format.h"

#include <cstring>
#include <memory>

#include "document/drawing_link.h"
#include "document/note_document.h"
#include "document/note_objects.h"
#include "ink/drawing_model.h"

namespace {

using note_objects::EObject;

const char kPrivate[] = "text/quillon-markdown";
const char kPlain[] = "text/plain";
// The opening's length without the literal's terminating zero.
const size_t kDrawingLinkLength = sizeof "![](ql:" - 1;

// [start, end) in the private or plain format, allocated once at its final
// size: growing a string costs more than writing the file.
std::string Serialize(GtkTextBuffer* buffer, const GtkTextIter* start, const GtkTextIter* end, bool plain) {
  // Pieces are only collected here, and copied once when `total` is known.
  std::vector<std::pair<const char*, size_t>> pieces;
  std::vector<std::shared_ptr<const std::string>> links;  // alive until copied
  size_t total = 0;
  auto add = [&](const char* data, size_t size) {
    pieces.emplace_back(data, size);
    total += size;
  };
  note_objects::Slice slice = note_objects::Walk(buffer, start, end, add, [&](const GtkTextIter& at, EObject kind) {
    if (kind == EObject::LITERAL) {
      add(note_objects::kObject, 3);  // a U+FFFC the user typed is text
    } else if (kind == EObject::DRAWING) {
      CDrawingModel& model = *note_objects::DrawingAt(&at);
      // The plain form renders each drawing as a new PNG link string; the private form shares the
      // drawing's own stored link.
      links.push_back(plain ? std::make_shared<const std::string>(model.RenderPngLink()) : model.SharedLink());
      add(links.back()->data(), links.back()->size());
    }
  });
  std::string out;
  out.reserve(total);
  for (const auto& piece : pieces) out.append(piece.first, piece.second);
  return out;
}

guint8* Block(const std::string& bytes, gsize* length) {
  *length = bytes.size();
  // One byte more also copies the terminating zero, while `length` leaves it out.
  return static_cast<guint8*>(g_memdup2(bytes.c_str(), bytes.size() + 1));
}

guint8* SerializePrivate(GtkTextBuffer*, GtkTextBuffer* content, const GtkTextIter* start, const GtkTextIter* end,
                         gsize* length, gpointer) {
  return Block(Serialize(content, start, end, false), length);
}

guint8* SerializePlain(GtkTextBuffer*, GtkTextBuffer* content, const GtkTextIter* start, const GtkTextIter* end,
                       gsize* length, gpointer) {
  return Block(Serialize(content, start, end, true), length);
}

void InsertBytes(GtkTextBuffer* buffer, GtkTextIter* iter, const std::string& text, size_t from, size_t to) {
  // Empty ranges are skipped, as between two adjacent links.
  if (to > from) gtk_text_buffer_insert(buffer, iter, text.data() + from, gint(to - from));
}

// The note's text, each drawing link becoming a drawing at its place.
void InsertNote(CNoteDocument& document, GtkTextBuffer* content, GtkTextIter* iter, const std::string& text) {
  size_t p = 0;
  // Only a link whose payload has a drawing's form becomes one; any other
  // "![](ql:" (prose, a link cut short) is kept as text and so written
  // back exactly as it was read.
  SDrawingLink link;
  while (FindDrawingLink(text, p, link)) {
    const size_t q = link.start, begin = link.payload, close = link.close;
    InsertBytes(content, iter, text, p, q);

    auto model = std::make_shared<CDrawingModel>();
    // The payload alone, from after the opening up to, not including, the ")".
    model->Deserialize(text.substr(begin, close - begin));
    document.InsertDrawing(content, iter, std::move(model));
    // Resumes after the ")"; for "ab![](ql:3,AB)cd" the link starts at 2, `close` is 13 and `p`
    // becomes 14, so "cd" is inserted next.
    p = close + 1;
  }
  InsertBytes(content, iter, text, p, text.size());
}

gboolean Deserialize(GtkTextBuffer*, GtkTextBuffer* content, GtkTextIter* iter, const guint8* data, gsize length,
                     gboolean, gpointer user_data, GError**) {
  if (length == 0) return TRUE;
  auto* document = static_cast<CNoteDocument*>(user_data);
  const std::string text(reinterpret_cast<const char*>(data), length);
  // All inserting, text and drawings alike, happens inside the document's InsertVerbatim call.
  document->InsertVerbatim([&]() { InsertNote(*document, content, iter, text); });
  return TRUE;
}

}  // namespace

SNoteExcerpt ExcerptNote(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const Gtk::TextIter& start,
                         const Gtk::TextIter& end) {
  SNoteExcerpt excerpt;
  note_objects::Walk(
      buffer->gobj(), start.gobj(), end.gobj(), [&excerpt](const char* data, size_t size) { excerpt.text.append(data, size); },
      [&excerpt](const GtkTextIter& at, EObject kind) {
        // A drawing adds nothing to `text`; its link is recorded at the current length, where
        // Assemble later splices it in.
        if (kind == EObject::LITERAL)
          excerpt.text.append(note_objects::kObject, 3);
        else if (kind == EObject::DRAWING)
          excerpt.links.push_back({excerpt.text.size(), note_objects::DrawingAt(&at)->SharedLink()});
      });
  return excerpt;
}

namespace {

// The excerpt's text with each link put in by `link`, in order.
template <class Link>
std::string Assemble(const SNoteExcerpt& excerpt, Link link, size_t size = 0) {
  std::string out;
  out.reserve(size);
  size_t from = 0;
  for (const auto& at : excerpt.links) {
    // Copies the text up to this link's offset, then the link; `from` moves to that same offset,
    // since links take no room in `text`.
    out.append(excerpt.text, from, at.offset - from);
    out += link(*at.link);
    from = at.offset;
  }
  // The rest after the last link, or the whole text when there are no links.
  out.append(excerpt.text, from, std::string::npos);
  return out;
}

}  // namespace

std::string SNoteExcerpt::Private() const {
  size_t size = text.size();
  // The exact final size, so `out` is allocated once.
  for (const auto& at : links) size += at.link->size();
  // Returns a reference, so each link is appended without an extra copy.
  return Assemble(*this, [](const std::string& link) -> const std::string& { return link; }, size);
}

std::string SNoteExcerpt::Plain() const {
  return Assemble(*this, [](const std::string& link) {
    // The payload alone, between "![](ql:" and ")".
    CDrawingModel drawing;
    // Drops kDrawingLinkLength bytes in front and one byte at the end, leaving the payload.
    drawing.Deserialize(link.substr(kDrawingLinkLength, link.size() - kDrawingLinkLength - 1));
    return drawing.RenderPngLink();
  });
}

void RegisterNoteFormats(CNoteDocument& document) {
  GtkTextBuffer* buffer = GTK_TEXT_BUFFER(document.Buffer()->gobj());
  gtk_text_buffer_register_serialize_format(buffer, kPrivate, SerializePrivate, nullptr, nullptr);
  // The document's address goes to Deserialize as user data, so the document has to outlive these
  // registrations; plain text gets no deserialiser.
  gtk_text_buffer_register_deserialize_format(buffer, kPrivate, Deserialize, &document, nullptr);
  gtk_text_buffer_register_serialize_format(buffer, kPlain, SerializePlain, nullptr, nullptr);
  Glib::RefPtr<Gtk::TextBuffer> text = document.Buffer();
  // The document gets the same serialise and deserialise paths as callables, holding the raw
  // buffer pointer and the RefPtr.
  document.SetFormat({[buffer](const Gtk::TextIter& start, const Gtk::TextIter& end) {
                                   return Serialize(buffer, start.gobj(), end.gobj(), false);
                                 },
                                 [text](Gtk::TextIter& where, const std::string& bytes) {
                                   return DeserializeNote(text, where, bytes);
                                 }});
}

std::string SerializeNote(const Glib::RefPtr<Gtk::TextBuffer>& buffer, const Gtk::TextIter& start,
                          const Gtk::TextIter& end, bool plain) {
  // The same code as the registered formats, without the toolkit's copy
  // into a block of its own: a long note is many megabytes.
  return Serialize(buffer->gobj(), start.gobj(), end.gobj(), plain);
}

void EmptyBuffer(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
  CNoteDocument::Empty(buffer);
}

bool DeserializeNote(const Glib::RefPtr<Gtk::TextBuffer>& buffer, Gtk::TextIter& where, const std::string& bytes) {
  // Empty bytes succeed without calling the toolkit.
  if (bytes.empty()) return true;
  GError* error = nullptr;
  gboolean ok = gtk_text_buffer_deserialize(buffer->gobj(), buffer->gobj(), gdk_atom_intern_static_string(kPrivate),
                                            where.gobj(), reinterpret_cast<const guint8*>(bytes.data()), bytes.size(),
                                            &error);
  // The error's message is dropped; only the boolean reaches the caller.
  if (error) g_error_free(error);
  return ok;
}
