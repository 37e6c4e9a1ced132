// The main window in a chosen style over a temporary notes base, for the
// dark style tests: a note with every construct and a drawing, and the
// colour sums they check with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "drawing/bound_drawing.h"
#include "drawing/pen_event.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "editor/under_layer.h"
#include "ink/drawing_payload.h"
#include "ink/shown_colour.h"
#include "support/gui_util.h"
#include "support/portal_stand_in.h"
#include "support/session_bus.h"
#include "support/test_util.h"

namespace {

// Runs at static initialisation, before any test builds a window, so settings use the in-memory
// backend. TRUE overrides any value already in the environment. The bool exists only to force the
// call.
const bool kMemorySettings = g_setenv("GSETTINGS_BACKEND", "memory", TRUE);

// Only alpha is set; red, green and blue keep CStroke's defaults. The eight points run from x = 10
// to x = 45 at y = 20.
inline CStroke BlackLine() {
  CStroke s;
  s.color[3] = 1;
  for (int i = 0; i < 8; ++i) s.Append(10.0f + 5 * float(i), 20, 6);
  return s;
}

// One note holding a heading, a quote with a link and inline code, a task, a rule, a fenced block,
// an 80×40 drawing embedded as a ql: payload, and bold text, so every styled construct is on
// screen.
const std::string kNote = "# Dark\n\n> a quote with a [link](https://example.org) and `code`\n\n- [ ] a task\n\n---\n\n"
                          "```\nframed\n```\n\n![](ql:" +
                          EncodeDrawingPayload(80, 40, {BlackLine()}) + ")\n\n**bold** text\n";

inline double Luminance(const Gdk::RGBA& c) {
  return shown_colour::RelativeLuminance(c.get_red(), c.get_green(), c.get_blue());
}
inline double Luminance(const std::string& colour) { return Luminance(Gdk::RGBA(colour)); }
// A translucent colour as it lands on an opaque background.
inline Gdk::RGBA Over(const Gdk::RGBA& c, const Gdk::RGBA& under) {
  // Plain alpha compositing: red at alpha 0.5 over black lands at red 0.5. The result is opaque.
  Gdk::RGBA out;
  double a = c.get_alpha();
  out.set_rgba(c.get_red() * a + under.get_red() * (1 - a), c.get_green() * a + under.get_green() * (1 - a),
               c.get_blue() * a + under.get_blue() * (1 - a), 1);
  return out;
}
// Reads the widget's CSS background through a deprecated GTK call, wrapped in the macros that
// silence the deprecation warning.
inline Gdk::RGBA Background(Gtk::Widget& widget) {
  GdkRGBA c;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(widget.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, &c);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return Gdk::RGBA(&c, true);
}

class DarkStyleTest : public ::testing::Test {
protected:
  // Splices the style into the configuration's JSON. The palette's one colour is the stored ink
  // that the live-ink test looks for.
  void SetUp() override {
    WriteFileText(tree.Notes("/dark.md"), kNote);
    tree.WriteConfig(std::string(R"({"active_document": "dark.md", "colors": [{"r": 0.141, "g": 0.176, "b": 0.231}],)") +
                     R"( "style": ")" + style + "\"}");
  }
  // Output from destroying the window is captured and thrown away so it stays out of the test log.
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    window.reset();
    ::testing::internal::GetCapturedStdout();
  }
  // Waits for the first document to open, then asks for highlighting four times with 30 ms of
  // main-loop work between rounds, letting deferred highlighting settle before the test looks at
  // the note.
  void Open() {
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    auto buffer = Editor().SourceBuffer();
    for (int round = 0; round < 4; ++round) {
      buffer->ensure_highlight(buffer->begin(), buffer->end());
      RunFor(30);
    }
    ::testing::internal::GetCapturedStdout();
  }
  CNotebook& Editor() { return window->Notebook(); }
  std::string Snapshot() {
    auto buffer = Editor().SourceBuffer();
    return SerializeNote(buffer, buffer->begin(), buffer->end());
  }
  // Walks every character and returns the first drawing bound in the buffer, or null when there is
  // none.
  CBoundDrawing* Drawing() {
    auto buffer = Editor().SourceBuffer();
    for (Gtk::TextIter i = buffer->begin(); !i.is_end(); i.forward_char())
      if (CBoundDrawing* d = CPenInput::DrawingAt(i)) return d;
    return nullptr;
  }
  // The drawing's picture on screen in the middle of its line: red, green
  // and blue of the premultiplied pixel, alpha.
  std::vector<int> InkPixel() {
    CBoundDrawing* drawing = Drawing();
    if (!drawing) return {};
    auto surface = drawing->Cache();
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 80, 40);
    auto cr = Cairo::Context::create(image);
    cr->set_source(surface, 0, 0);
    cr->paint();
    image->flush();
    const unsigned char* p = image->get_data() + 20 * image->get_stride() + 30 * 4;
    return {p[2], p[1], p[0], p[3]};
  }
  // The drawing as the plain form (a copy's text, an export) paints it:
  // the PNG link's pixel in the middle of the stroke.
  std::vector<int> PlainFormPixel() {
    auto buffer = Editor().SourceBuffer();
    const std::string plain = SerializeNote(buffer, buffer->begin(), buffer->end(), true);
    const std::string lead = "![](data:image/png;base64,";
    const size_t at = plain.find(lead);
    if (at == std::string::npos) return {};
    const size_t end = plain.find(')', at);
    gsize size = 0;
    guchar* png = g_base64_decode(plain.substr(at + lead.size(), end - at - lead.size()).c_str(), &size);
    auto loader = Gdk::PixbufLoader::create("png");
    loader->write(png, size);
    loader->close();
    g_free(png);
    auto pixbuf = loader->get_pixbuf();
    if (!pixbuf || pixbuf->get_n_channels() != 4) return {};
    const guint8* p = pixbuf->get_pixels() + 20 * pixbuf->get_rowstride() + 30 * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  Gdk::RGBA TagColour(const char* name, bool foreground = true) {
    auto tag = Editor().SourceBuffer()->get_tag_table()->lookup(name);
    // A missing tag gives magenta, so a contrast check fails on a visible colour instead of
    // crashing.
    if (!tag) return Gdk::RGBA("#ff00ff");
    return foreground ? tag->property_foreground_rgba().get_value() : tag->property_background_rgba().get_value();
  }
  std::string Scheme() { return Editor().SourceBuffer()->get_style_scheme()->get_id(); }
  // Null when the sidebar's child is not a tree view.
  Gtk::TreeView* SidebarTree() { return dynamic_cast<Gtk::TreeView*>(window->Sidebar().get_child()); }

  // Subclass constructors overwrite this (DarkContrastTest sets "dark"), which is in place before
  // SetUp writes the configuration.
  const char* style = "light";
  TempDir dir;
  // Declared after dir so the temporary directory exists before the tree is built in it.
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;
};

}  // namespace
