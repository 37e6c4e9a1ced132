// The dark style is readable: every colour text is drawn in against the
// dark paper, and live ink shown as the finished drawing will be.
#include "dark_style_fixture.h"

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
  auto at = [&](double bx, double by) { return PenEventAt(editor, &pen_device, bx, by); };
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
