// Horizontal rules and code-block frames painted under the text, as the
// view shows them: at the top of a note, and scrolled to where a block
// began above the view or ended above it.
#include <cairomm/cairomm.h>

#include <vector>

#include "markup_fixture.h"

namespace {

// The painter's bluish grey, over white: the ink is told from the dark
// text and the white paper by its blue and its lightness.
bool Ink(const Cairo::RefPtr<Cairo::ImageSurface>& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image->get_width() || y >= image->get_height()) return false;
  const unsigned char* p = image->get_data() + y * image->get_stride() + x * 4;  // B, G, R, A
  return int(p[0]) - int(p[2]) >= 12 && p[2] >= 120;
}

// Whether any pixel of the rectangle is ink.
bool InkIn(const Cairo::RefPtr<Cairo::ImageSurface>& image, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (Ink(image, x, y)) return true;
  return false;
}

}  // namespace

class LayerPaintTest : public MarkupTest {
protected:
  // In a scrolled window of its own, as the main window has it.
  void SetUp() override {
    notebook.Initialise(QL_SOURCE_DIR, false);
    notebook.SetMargin(32);
    scrolled.add(notebook);
    window.add(scrolled);
    window.set_default_size(500, 400);
    window.show_all();
    RunUntilIdle();
  }
  void TearDown() override { scrolled.remove(); }

  // The view as the screen shows it, in its widget window's coordinates.
  Cairo::RefPtr<Cairo::ImageSurface> Render() {
    // The frame is drawn and on the screen before it is read back.
    notebook.queue_draw();
    bool drawn = false;
    auto watch = notebook.signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          drawn = true;
          return false;
        },
        true);
    RunUntil([&] { return drawn; });
    watch.disconnect();
    gdk_display_sync(gdk_display_get_default());
    RunUntilIdle();
    auto window = notebook.get_window(Gtk::TEXT_WINDOW_WIDGET);
    const int width = notebook.get_allocated_width(), height = notebook.get_allocated_height();
    auto shot = Gdk::Pixbuf::create(window, 0, 0, width, height);
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(image);
    Gdk::Cairo::set_source_pixbuf(cr, shot, 0, 0);
    cr->paint();
    image->flush();
    if (const char* dump = getenv("QL_LAYER_DUMP")) image->write_to_png(dump);
    return image;
  }
  // The vertical middle of the line of `offset`, in widget coordinates.
  int Middle(int offset) {
    int y = 0, height = 0, x = 0, wy = 0;
    notebook.get_line_yrange(At(offset), y, height);
    notebook.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, 0, y + height / 2, x, wy);
    return wy;
  }
  int Width() { return notebook.get_allocated_width(); }
  Gtk::ScrolledWindow scrolled;

  void ScrollTo(int offset) {
    int y = 0, height = 0;
    notebook.get_line_yrange(At(offset), y, height);
    notebook.get_vadjustment()->set_value(y);
    RunUntilIdle();
  }
};

TEST_F(LayerPaintTest, RulesAndFramesAreWhereTheirLinesAre) {
  std::string filler;
  for (int i = 0; i < 60; ++i) filler += "Plain line " + std::to_string(i) + "\n";
  const std::string block = "```\ncode one\ncode two\ncode three\n```\n";
  Load("Intro\n\n---\n\nText\n\n" + block + "\n" + filler + block + "\n" + filler + "After\n", 0);
  const Glib::ustring text = Buffer()->get_text();
  std::vector<int> fences;  // opening and closing, block by block
  for (auto at = text.find("```"); at != Glib::ustring::npos; at = text.find("```", at + 3)) fences.push_back(int(at));
  ASSERT_EQ(fences.size(), 4u);
  const int rule = text.find("---");
  const int codeTwoFirst = text.find("code two"), codeTwoSecond = text.find("code two", codeTwoFirst + 1);

  // At the top: the rule across its line, away from the "---" itself, and
  // the left edge of the first block's frame beside its code.
  auto image = Render();
  EXPECT_TRUE(InkIn(image, Width() / 2, Middle(rule) - 2, Width() / 2, Middle(rule) + 2));
  EXPECT_FALSE(InkIn(image, Width() / 2, Middle(rule) - 12, Width() / 2, Middle(rule) - 6));
  EXPECT_TRUE(InkIn(image, 10, Middle(codeTwoFirst), 40, Middle(codeTwoFirst)));
  EXPECT_FALSE(InkIn(image, 10, Middle(text.find("Text")), 40, Middle(text.find("Text"))));

  // Scrolled between the blocks: the first one ended above the view and
  // has no frame in it.
  ScrollTo(text.find("Plain line 20"));
  image = Render();
  ASSERT_LT(Middle(fences[1]), 0);
  EXPECT_FALSE(InkIn(image, 10, 0, 40, notebook.get_allocated_height() - 1));

  // Scrolled to the middle of the second block: framed from its fence
  // above the view.
  ScrollTo(codeTwoSecond);
  image = Render();
  ASSERT_LT(Middle(fences[2]), 0) << "the opening fence is above the view";
  EXPECT_TRUE(InkIn(image, 10, Middle(codeTwoSecond), 40, Middle(codeTwoSecond)));
}
