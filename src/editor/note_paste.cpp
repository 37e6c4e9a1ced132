// Pasting into the editor. Nothing here waits for the clipboard: the
// targets and then the contents are asked for with callbacks, so that no
// nested main loop lets autosave or a reload run in the middle of a paste
// and a clipboard owner that hangs never freezes the window. Marks hold
// the place the paste was asked for until the answer comes.
#include <gtkmm.h>

#include <string>

#include "editor/note_clipboard.h"
#include "document/undo_manager.h"
#include "editor/notebook.h"

namespace {

int pending = 0;

// One paste, alive until its last callback has run.
struct PasteRequest {
  GtkTextBuffer* buffer;  // referenced
  GtkTextView* view;      // referenced
  bool interactive = true;
  bool replace_selection = false;
  // Where the text goes: the insertion point, or the start of the
  // selection it replaces (which then ends at `end`).
  GtkTextMark* at = nullptr;
  GtkTextMark* end = nullptr;
  std::string selected;  // the selection's text when the paste was asked for
  unsigned generation = 0;
};

CNotebook* NotebookOf(PasteRequest* request) {
  return static_cast<CNotebook*>(g_object_get_data(G_OBJECT(request->view), "cppobj"));
}

void Release(PasteRequest* request) {
  for (GtkTextMark* mark : {request->at, request->end})
    if (mark && !gtk_text_mark_get_deleted(mark)) gtk_text_buffer_delete_mark(request->buffer, mark);
  g_object_unref(request->buffer);
  g_object_unref(request->view);
  delete request;
  --pending;
}

// Whether the paste may still land where it was asked for: the view is
// alive and editable, and its text is still the one the paste was asked
// for (no other note, nor the same one read again, came in since).
bool StillWanted(PasteRequest* request) {
  CNotebook* notebook = NotebookOf(request);
  return notebook && !gtk_widget_in_destruction(GTK_WIDGET(request->view)) &&
         gtk_text_view_get_editable(request->view) && notebook->TextGeneration() == request->generation &&
         !gtk_text_mark_get_deleted(request->at);
}

bool Editable(PasteRequest* request) { return gtk_text_view_get_editable(request->view); }

struct SPlace {
  GtkTextIter at;
  bool follow;  // the cursor was still where the paste was asked for
};

// Deletes the selection the paste replaces, when it still holds what was
// selected (text typed into it meanwhile stays), and gives the position.
SPlace PreparePastePosition(PasteRequest* request) {
  SPlace place;
  GtkTextIter cursor, start, end;
  gtk_text_buffer_get_iter_at_mark(request->buffer, &cursor, gtk_text_buffer_get_insert(request->buffer));
  gtk_text_buffer_get_iter_at_mark(request->buffer, &start, request->at);
  place.follow = gtk_text_iter_equal(&cursor, &start);
  if (request->replace_selection) {
    gtk_text_buffer_get_iter_at_mark(request->buffer, &end, request->end);
    // Still the selection, or the cursor at one of its ends.
    place.follow = place.follow || gtk_text_iter_equal(&cursor, &end);
    if (gtk_text_iter_compare(&start, &end) < 0) {
      gchar* now = gtk_text_buffer_get_slice(request->buffer, &start, &end, TRUE);
      const bool same = request->selected == now;
      g_free(now);
      if (same) {
        if (request->interactive)
          gtk_text_buffer_delete_interactive(request->buffer, &start, &end, Editable(request));
        else
          gtk_text_buffer_delete(request->buffer, &start, &end);
      }
    }
    gtk_text_buffer_get_iter_at_mark(request->buffer, &start, request->at);
  }
  place.at = start;
  return place;
}

void InsertText(PasteRequest* request, GtkTextIter* at, const char* text, gint length) {
  if (request->interactive)
    gtk_text_buffer_insert_interactive(request->buffer, at, text, length, Editable(request));
  else
    gtk_text_buffer_insert(request->buffer, at, text, length);
}

// The cursor after what was pasted, in sight; unless the user had moved
// it elsewhere meanwhile.
void Finish(PasteRequest* request, const SPlace& place, const GtkTextIter* end) {
  if (!place.follow) return;
  gtk_text_buffer_place_cursor(request->buffer, end);
  gtk_text_view_scroll_mark_onscreen(request->view, gtk_text_buffer_get_insert(request->buffer));
}

bool CanInsert(PasteRequest* request, const GtkTextIter* at) {
  return !request->interactive || gtk_text_iter_can_insert(at, Editable(request));
}

void OnTextReceived(GtkClipboard*, const gchar* text, gpointer data) {
  auto* request = static_cast<PasteRequest*>(data);
  if (text && StillWanted(request)) {
    if (request->interactive) gtk_text_buffer_begin_user_action(request->buffer);
    SPlace place = PreparePastePosition(request);
    if (CanInsert(request, &place.at)) {
      InsertText(request, &place.at, text, -1);
      Finish(request, place, &place.at);
    }
    if (request->interactive) gtk_text_buffer_end_user_action(request->buffer);
  }
  Release(request);
}

void OnRichTextReceived(GtkClipboard* clipboard, GdkAtom format, const guint8* text, gsize length, gpointer data) {
  auto* request = static_cast<PasteRequest*>(data);
  if (!StillWanted(request)) return Release(request);
  bool fallBack = true;
  if (text && length > 0) {
    fallBack = false;
    if (request->interactive) gtk_text_buffer_begin_user_action(request->buffer);
    SPlace place = PreparePastePosition(request);
    if (CanInsert(request, &place.at)) {
      GError* error = nullptr;
      gboolean ok = FALSE;
      // Its drawings are the user's: undo takes them away with the text.
      NotebookOf(request)->Document().Undo().RecordingObjects([&]() {
        ok = gtk_text_buffer_deserialize(request->buffer, request->buffer, format, &place.at, text, length, &error);
      });
      if (ok) {
        Finish(request, place, &place.at);
      } else {
        g_warning("error pasting: %s\n", error ? error->message : "");
        if (error) g_error_free(error);
        fallBack = true;
      }
    }
    if (request->interactive) gtk_text_buffer_end_user_action(request->buffer);
  }
  if (fallBack)
    gtk_clipboard_request_text(clipboard, OnTextReceived, request);
  else
    Release(request);
}

void OnImageReceived(GtkClipboard*, GdkPixbuf* image, gpointer data) {
  auto* request = static_cast<PasteRequest*>(data);
  // With no note open there is nowhere to keep the picture: nothing is
  // written and the text stays as it is.
  if (image && StillWanted(request) && !NotebookOf(request)->DocumentDirectory().empty()) {
    if (request->interactive) gtk_text_buffer_begin_user_action(request->buffer);
    SPlace place = PreparePastePosition(request);
    if (CanInsert(request, &place.at)) {
      std::string text = StorePastedImage(*NotebookOf(request), image);
      InsertText(request, &place.at, text.c_str(), gint(text.size()));
      Finish(request, place, &place.at);
    }
    if (request->interactive) gtk_text_buffer_end_user_action(request->buffer);
  }
  Release(request);
}

// An image first, then the private format, then text.
void OnTargets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
  auto* request = static_cast<PasteRequest*>(data);
  if (!targets || count <= 0 || !StillWanted(request)) return Release(request);
  if (gtk_targets_include_image(targets, count, FALSE))
    gtk_clipboard_request_image(clipboard, OnImageReceived, request);
  else if (gtk_targets_include_rich_text(targets, count, request->buffer))
    gtk_clipboard_request_rich_text(clipboard, request->buffer, OnRichTextReceived, request);
  else if (gtk_targets_include_text(targets, count))
    gtk_clipboard_request_text(clipboard, OnTextReceived, request);
  else
    Release(request);
}

}  // namespace

int PendingPastes() { return pending; }

void PasteClipboard(GtkTextView* view) {
  auto* notebook = static_cast<CNotebook*>(g_object_get_data(G_OBJECT(view), "cppobj"));
  if (!notebook || !gtk_text_view_get_editable(view)) {
    gtk_widget_error_bell(GTK_WIDGET(view));
    return;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  auto* request = new PasteRequest;
  ++pending;
  request->buffer = GTK_TEXT_BUFFER(g_object_ref(buffer));
  request->view = GTK_TEXT_VIEW(g_object_ref(view));
  request->generation = notebook->TextGeneration();
  GtkTextIter start, end, insert;
  gtk_text_buffer_get_iter_at_mark(buffer, &insert, gtk_text_buffer_get_insert(buffer));
  if (gtk_text_buffer_get_selection_bounds(buffer, &start, &end))
    request->replace_selection = gtk_text_iter_in_range(&insert, &start, &end) || gtk_text_iter_equal(&insert, &end);
  if (request->replace_selection) {
    // Text typed at either edge meanwhile stays outside the range.
    request->at = gtk_text_buffer_create_mark(buffer, nullptr, &start, FALSE);
    request->end = gtk_text_buffer_create_mark(buffer, nullptr, &end, TRUE);
    gchar* selected = gtk_text_buffer_get_slice(buffer, &start, &end, TRUE);
    request->selected = selected;
    g_free(selected);
  } else {
    // Text typed at the place meanwhile comes after what is pasted.
    request->at = gtk_text_buffer_create_mark(buffer, nullptr, &insert, TRUE);
  }
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(view), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, OnTargets, request);
}
