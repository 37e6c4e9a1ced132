// An editor view in a window over a temporary folder, for the tests of
// the clipboard and of pasted or dropped images.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstring>
#include <string>

#include "document/document_format.h"
#include "drawing/bound_drawing.h"
#include "editor/notebook.h"
#include "support/gui_util.h"
#include "support/test_util.h"

// An RGB image whose rows are padded; `edge` colours its rightmost column,
// `padding` fills the bytes past the last pixel of each row.
inline GdkPixbuf* Image(guint8 edge, guint8 padding = 0) {
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 4);
  const int stride = gdk_pixbuf_get_rowstride(image);
  guint8* pixels = gdk_pixbuf_get_pixels(image);
  std::memset(pixels, padding, size_t(stride) * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c) pixels[y * stride + x * 3 + c] = x == 4 ? edge : guint8(40 * x + 10 * y + c);
  return image;
}

class ClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    notebook.Initialise(QL_SOURCE_DIR, false);
    notebook.SetDocumentDirectory(dir.path());
    window.add(notebook);
    window.show_all();
    RunUntilIdle();
    buffer = notebook.SourceBuffer();
    clipboard = gtk_widget_get_clipboard(GTK_WIDGET(notebook.gobj()), GDK_SELECTION_CLIPBOARD);
  }
  void Load(const std::string& bytes) {
    buffer->begin_not_undoable_action();
    EmptyBuffer(buffer);
    Gtk::TextIter start = buffer->begin();
    DeserializeNote(buffer, start, bytes);
    buffer->end_not_undoable_action();
    RunUntilIdle();
  }
  std::string Save() { return SerializeNote(buffer, buffer->begin(), buffer->end()); }
  void Select(int insert, int bound) {
    buffer->select_range(buffer->get_iter_at_offset(insert), buffer->get_iter_at_offset(bound));
  }
  void Emit(const char* signal) {
    ::testing::internal::CaptureStdout();
    g_signal_emit_by_name(notebook.gobj(), signal);
    printed = ::testing::internal::GetCapturedStdout();
  }
  // Pastes and waits for the buffer to change.
  bool Paste(int milliseconds = 5000) {
    std::string before = Save();
    Emit("paste-clipboard");
    return RunUntil([&] { return Save() != before; }, milliseconds);
  }
  int Drawings() {
    int count = 0;
    for (auto it = buffer->begin(); it != buffer->end(); ++it)
      if (auto anchor = it.get_child_anchor())
        if (!anchor->get_widgets().empty() && IsBoundDrawing(anchor->get_widgets().front())) ++count;
    return count;
  }

  TempDir dir;
  Gtk::Window window;
  CNotebook notebook;
  Glib::RefPtr<Gsv::Buffer> buffer;
  GtkClipboard* clipboard = nullptr;
  std::string printed;
};
