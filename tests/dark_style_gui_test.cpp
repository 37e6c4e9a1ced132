// The dark style at run time: what switching changes on screen (the
// editor's scheme and background, the tags, the sidebar, the shown ink and
// the palette) and what it leaves alone (the note's bytes); that every
// colour text is drawn in stays readable; and following the desktop's
// portal on a bus of the test's own.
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

const bool kMemorySettings = g_setenv("GSETTINGS_BACKEND", "memory", TRUE);

CStroke BlackLine() {
  CStroke s;
  s.color[3] = 1;
  for (int i = 0; i < 8; ++i) s.Append(10.0f + 5 * float(i), 20, 6);
  return s;
}

const std::string kNote = "# Dark\n\n> a quote with a [link](https://example.org) and `code`\n\n- [ ] a task\n\n---\n\n"
                          "```\nframed\n```\n\n![](ql:" +
                          EncodeDrawingPayload(80, 40, {BlackLine()}) + ")\n\n**bold** text\n";

double Luminance(const Gdk::RGBA& c) {
  return shown_colour::RelativeLuminance(c.get_red(), c.get_green(), c.get_blue());
}
double Luminance(const std::string& colour) { return Luminance(Gdk::RGBA(colour)); }
// A translucent colour as it lands on an opaque background.
Gdk::RGBA Over(const Gdk::RGBA& c, const Gdk::RGBA& under) {
  Gdk::RGBA out;
  double a = c.get_alpha();
  out.set_rgba(c.get_red() * a + under.get_red() * (1 - a), c.get_green() * a + under.get_green() * (1 - a),
               c.get_blue() * a + under.get_blue() * (1 - a), 1);
  return out;
}
Gdk::RGBA Background(Gtk::Widget& widget) {
  GdkRGBA c;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(widget.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, &c);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return Gdk::RGBA(&c, true);
}

class DarkStyleTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileText(tree.Notes("/dark.md"), kNote);
    tree.WriteConfig(std::string(R"({"active_document": "dark.md", "colors": [{"r": 0.141, "g": 0.176, "b": 0.231}],)") +
                     R"( "style": ")" + style + "\"}");
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    window.reset();
    ::testing::internal::GetCapturedStdout();
  }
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
    if (!tag) return Gdk::RGBA("#ff00ff");
    return foreground ? tag->property_foreground_rgba().get_value() : tag->property_background_rgba().get_value();
  }
  std::string Scheme() { return Editor().SourceBuffer()->get_style_scheme()->get_id(); }
  Gtk::TreeView* SidebarTree() { return dynamic_cast<Gtk::TreeView*>(window->Sidebar().get_child()); }

  const char* style = "light";
  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;
};

}  // namespace

TEST_F(DarkStyleTest, SwitchingRestylesEverythingAtOnceAndKeepsTheBytes) {
  Open();
  ASSERT_NE(Drawing(), nullptr);
  const std::string bytes = Snapshot();
  EXPECT_FALSE(window->DarkStyle());
  EXPECT_EQ(Scheme(), "quillon");
  EXPECT_GT(Luminance(Background(Editor())), 0.9);
  EXPECT_GT(Luminance(Background(*SidebarTree())), 0.8);
  EXPECT_GT(Luminance(Background(*window->Toolbar())), 0.6);
  EXPECT_EQ(InkPixel(), (std::vector<int>{0, 0, 0, 255}));
  const Gdk::RGBA lightQuote = TagColour("quillon-quote");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    window->SetStyle(style_choice::EStyle::kDark);
    RunUntilIdle();
    EXPECT_TRUE(window->DarkStyle());
    EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value());
    EXPECT_EQ(Scheme(), "quillon-dark");
    EXPECT_LT(Luminance(Background(Editor())), 0.05);
    // The sidebar and the toolbar take the dark theme's colours.
    EXPECT_LT(Luminance(Background(*SidebarTree())), 0.1);
    EXPECT_LT(Luminance(Background(*window->Toolbar())), 0.1);
    // The quote's colour and the hidden markup's ink follow the paper.
    EXPECT_GT(Luminance(TagColour("quillon-quote")), Luminance(lightQuote) + 0.3);
    EXPECT_EQ(TagColour("quillon-background-ink").to_string(), Background(Editor()).to_string());
    EXPECT_EQ(TagColour("quillon-label-background", false).to_string(), Background(Editor()).to_string());
    // Black ink shows white; the note does not change, nor does the
    // picture that the clipboard's plain form and exports carry.
    EXPECT_EQ(InkPixel(), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Snapshot(), bytes);
    EXPECT_EQ(PlainFormPixel(), (std::vector<int>{0, 0, 0, 255}));

    window->SetStyle(style_choice::EStyle::kLight);
    RunUntilIdle();
    EXPECT_FALSE(window->DarkStyle());
    EXPECT_EQ(Scheme(), "quillon");
    EXPECT_GT(Luminance(Background(Editor())), 0.9);
    EXPECT_EQ(TagColour("quillon-quote").to_string(), lightQuote.to_string());
    EXPECT_EQ(InkPixel(), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(Snapshot(), bytes);
  }
  // Saving writes the stored black.
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(ReadFileText(tree.Notes("/dark.md")), kNote);
}

// Every write of the toolkit's dark preference, even of the value it
// has, makes it load and parse the whole theme again, and the first frame
// waits for that: a light window leaves the preference alone, and a
// switch writes it once.
TEST_F(DarkStyleTest, WritesTheThemesDarkPreferenceOnlyWhenItChanges) {
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = false;
  int writes = 0;
  sigc::connection counting =
      settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([&] { ++writes; });
  Open();
  EXPECT_FALSE(window->DarkStyle());
  EXPECT_EQ(writes, 0);
  window->SetStyle(style_choice::EStyle::kDark);
  window->SetStyle(style_choice::EStyle::kDark);
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(writes, 1);
  window->SetStyle(style_choice::EStyle::kLight);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(writes, 2);
  counting.disconnect();
}

TEST_F(DarkStyleTest, PaletteButtonsShowTheInkAsDisplayed) {
  Open();
  auto paletteColour = [&](int n) {
    for (Gtk::Widget* child : window->Toolbar()->get_children())
      if (child->get_name() == "color" + std::to_string(n)) {
        // The symbolic icon recoloured as the button draws it.
        auto context = child->get_style_context();
        GtkIconTheme* theme = gtk_icon_theme_get_default();
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, "pick-color-symbolic", 16, GtkIconLookupFlags(0));
        if (!info) return std::string();
        GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic_for_context(info, context->gobj(), nullptr, nullptr);
        g_object_unref(info);
        if (!pixbuf) return std::string();
        // The opaque colours of the recoloured icon.
        const guchar* px = gdk_pixbuf_get_pixels(pixbuf);
        int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
        std::set<std::string> seen;
        for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y)
          for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
            const guchar* p = px + y * stride + x * channels;
            if (channels == 4 && p[3] == 255) {
              char text[16];
              std::snprintf(text, sizeof text, "%02x%02x%02x", p[0], p[1], p[2]);
              seen.insert(text);
            }
          }
        g_object_unref(pixbuf);
        std::string all;
        for (const std::string& s : seen) all += s + " ";
        return all;
      }
    return std::string("no button");
  };
  auto hex = [](const float c[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", int(double(c[0]) * 255), int(double(c[1]) * 255),
                  int(double(c[2]) * 255));
    return std::string(text);
  };
  const std::string light = paletteColour(1);
  window->SetStyle(style_choice::EStyle::kDark);
  RunUntilIdle();
  const std::string dark = paletteColour(1);
  // The first colour of the palette, (0.141, 0.176, 0.231), as stored and
  // as shown on the dark paper.
  float stored[4] = {0.141f, 0.176f, 0.231f, 1}, shown[4];
  shown_colour::ShownInk(stored, true, shown);
  EXPECT_NE(light.find(hex(stored)), std::string::npos) << light << " expected " << hex(stored);
  EXPECT_NE(dark.find(hex(shown)), std::string::npos) << dark << " expected " << hex(shown);
  EXPECT_EQ(dark.find(hex(stored)), std::string::npos) << dark;
}

namespace {

class DarkContrastTest : public DarkStyleTest {
protected:
  DarkContrastTest() { style = "dark"; }
};

struct SRow {
  std::string what;
  double ratio, needed;
};

std::string Table(const std::vector<SRow>& rows) {
  std::ostringstream out;
  for (const SRow& row : rows) out << row.what << ": " << row.ratio << " (needs " << row.needed << ")\n";
  return out.str();
}

}  // namespace

// Every colour text is drawn in on the dark paper, as a table of WCAG
// contrast ratios: 4.5 for text, 3 for marks that are not text (the
// caret, frames and rules, check buttons).
TEST_F(DarkContrastTest, EveryTextColourReadsOnTheDarkPaper) {
  Open();
  ASSERT_TRUE(window->DarkStyle());
  GtkSourceStyleScheme* scheme = Editor().SourceBuffer()->get_style_scheme()->gobj();
  ASSERT_STREQ(gtk_source_style_scheme_get_id(scheme), "quillon-dark");
  auto colourOf = [&](const std::string& id, const char* which, std::string& out) {
    GtkSourceStyle* style = gtk_source_style_scheme_get_style(scheme, id.c_str());
    if (!style) return false;
    gboolean set = FALSE;
    gchar* value = nullptr;
    g_object_get(style, (std::string(which) + "-set").c_str(), &set, which, &value, nullptr);
    if (set && value) out = value;
    g_free(value);
    return bool(set);
  };
  std::string paper;
  ASSERT_TRUE(colourOf("text", "background", paper));
  const Gdk::RGBA paperColour(paper);
  // The view's background is the scheme's paper: fences vanish in it.
  EXPECT_EQ(Background(Editor()).to_string(), paperColour.to_string());

  std::vector<SRow> rows;
  std::ifstream file(QL_SOURCE_DIR "/data/styles/quillon-dark.xml");
  std::stringstream xml;
  xml << file.rdbuf();
  const std::string text = xml.str();
  const std::regex name("<style name=\"([^\"]+)\"");
  // Faint on purpose: visible spaces and the right margin's line.
  const std::set<std::string> decorations = {"draw-spaces", "right-margin"};
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it) {
    const std::string id = (*it)[1];
    std::string fg, bg = paper;
    if (!colourOf(id, "foreground", fg) || decorations.count(id)) continue;
    colourOf(id, "background", bg);
    const bool mark = id == "cursor" || id == "secondary-cursor";
    rows.push_back({id, shown_colour::ContrastRatio(Luminance(fg), Luminance(bg)), mark ? 3.0 : 4.5});
  }
  ASSERT_GT(rows.size(), 60u);  // the whole scheme was read

  // The tags the editor colours from the view's style.
  const Gdk::RGBA quote = Over(TagColour("quillon-quote"), paperColour);
  rows.push_back({"quote text", shown_colour::ContrastRatio(Luminance(quote), Luminance(paperColour)), 4.5});
  const Gdk::RGBA ink = Editor().get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
  rows.push_back({"editor text", shown_colour::ContrastRatio(Luminance(ink), Luminance(paperColour)), 4.5});
  const double frame = shown_colour::RelativeLuminance(kFrameColour[0], kFrameColour[1], kFrameColour[2]);
  rows.push_back({"frames and rules", shown_colour::ContrastRatio(frame, Luminance(paperColour)), 3.0});

  // A check button as it is drawn over the paper: its strongest edge.
  Gtk::CheckButton* check = nullptr;
  for (Gtk::Widget* child : Editor().get_children())
    if (auto* button = dynamic_cast<Gtk::CheckButton*>(child)) check = button;
  ASSERT_NE(check, nullptr);
  const int w = check->get_allocated_width(), h = check->get_allocated_height();
  ASSERT_GT(w, 4);
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(image);
  Gdk::Cairo::set_source_rgba(cr, paperColour);
  cr->paint();
  gtk_widget_draw(GTK_WIDGET(check->gobj()), cr->cobj());
  image->flush();
  double strongest = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = image->get_data() + y * image->get_stride() + x * 4;
      double l = shown_colour::RelativeLuminance(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0);
      strongest = std::max(strongest, shown_colour::ContrastRatio(l, Luminance(paperColour)));
    }
  rows.push_back({"check button", strongest, 3.0});

  for (const SRow& row : rows) EXPECT_GE(row.ratio, row.needed) << row.what << "\n" << Table(rows);
}

TEST_F(DarkStyleTest, FollowsTheDesktopThroughThePortal) {
  SessionBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
  PortalStandIn portal(bus.address, 1);
  ASSERT_TRUE(portal.Ready());
  style = "system";
  tree.WriteConfig(R"({"active_document": "dark.md", "style": "system"})");
  Open();
  GDBusConnection* client = ConnectTo(bus.address);
  ASSERT_NE(client, nullptr);
  window->FollowDesktop(client);
  EXPECT_TRUE(RunUntil([&] { return window->DarkStyle(); }));
  EXPECT_EQ(Scheme(), "quillon-dark");
  EXPECT_EQ(InkPixel(), (std::vector<int>{255, 255, 255, 255}));

  portal.Change("org.freedesktop.appearance", "color-scheme", 2);
  EXPECT_TRUE(RunUntil([&] { return !window->DarkStyle(); }));
  EXPECT_EQ(Scheme(), "quillon");
  EXPECT_EQ(InkPixel(), (std::vector<int>{0, 0, 0, 255}));

  // The user's own choice stands over the desktop's.
  window->SetStyle(style_choice::EStyle::kLight);
  portal.Change("org.freedesktop.appearance", "color-scheme", 1);
  RunFor(200);
  EXPECT_FALSE(window->DarkStyle());
  window->SetStyle(style_choice::EStyle::kSystem);
  EXPECT_TRUE(window->DarkStyle());
  window.reset();
  g_object_unref(client);
}

namespace {

int pen_device;

}  // namespace

// Live ink under the pen is shown as the finished drawing will be; the
// stroke keeps the palette's colour in the note.
TEST_F(DarkContrastTest, LiveInkIsShownAsOnTheDarkPaper) {
  Open();
  CNotebook& editor = Editor();
  editor.PenState().stroke_width = 4;
  editor.PenState().device_modes.Set(&pen_device, 1);
  int ox, oy;
  editor.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, ox, oy);
  auto at = [&](double bx, double by) {
    SPenEvent e;
    e.device = &pen_device;
    e.source = EPenSource::PEN;
    e.axes = 6;
    e.x = bx - ox;
    e.y = by - oy;
    e.has_pressure = true;
    e.pressure = 1;
    e.button = 1;
    return e;
  };
  const std::string before = Snapshot();
  ::testing::internal::CaptureStdout();
  CPenInput& pen = editor.Pen();
  pen.OnPress(at(300, 30), nullptr);
  for (int i = 1; i <= 12; ++i) {
    SPenEvent e = at(300 + 8 * i, 30 + (i % 2));
    e.button = 0;
    e.buttons = 1;
    pen.OnMotion(e, nullptr);
  }
  // The overlay's picture mid-gesture, on the row the stroke runs along.
  auto overlay = pen.OverlaySurface();
  ASSERT_TRUE(bool(overlay));
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 800, 200);
  auto cr = Cairo::Context::create(image);
  cr->set_source(overlay, 0, 0);
  cr->paint();
  image->flush();
  float stored[4] = {0.141f, 0.176f, 0.231f, 1}, shown[4];
  shown_colour::ShownInk(stored, true, shown);
  const int x = 300 + 40 - ox, y = 30 - oy;
  ASSERT_TRUE(x >= 0 && y >= 0 && x < 800 && y < 200);
  const unsigned char* p = image->get_data() + y * image->get_stride() + x * 4;
  EXPECT_EQ(p[3], 255);
  EXPECT_NEAR(p[2], shown[0] * 255, 2);
  EXPECT_NEAR(p[1], shown[1] * 255, 2);
  EXPECT_NEAR(p[0], shown[2] * 255, 2);
  pen.OnRelease(at(300 + 8 * 12, 30), nullptr);
  RunUntilIdle();
  ::testing::internal::GetCapturedStdout();

  // Stored as drawn: the note's new drawing carries the palette's colour.
  const std::string after = Snapshot();
  ASSERT_NE(after, before);
  auto buffer = editor.SourceBuffer();
  bool found = false;
  for (Gtk::TextIter i = buffer->begin(); !i.is_end(); i.forward_char())
    if (CBoundDrawing* d = CPenInput::DrawingAt(i))
      for (const CStroke& s : d->Model().Strokes())
        if (std::abs(s.color[0] - stored[0]) < 1e-3 && std::abs(s.color[2] - stored[2]) < 1e-3) found = true;
  EXPECT_TRUE(found) << after;
}
