// Drawings and live ink on screens of scale 1 and 2: pictures are made
// for the window's scale, made again when it changes, and PNGs of a
// drawing have its own size whatever the screen.
#include <cairo.h>

#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "ink/base64.h"
#include "ink/drawing_payload.h"
#include "markup_fixture.h"

// Last: X11's headers define macros that clash with the bindings'.
#include <gdk/gdkx.h>

namespace {

void SetScale(int scale) {
  gdk_x11_display_set_window_scale(gdk_display_get_default(), scale);
  RunUntilIdle();
}

double DeviceScale(const Cairo::RefPtr<Cairo::Surface>& surface) {
  double x = 0, y = 0;
  cairo_surface_get_device_scale(surface->cobj(), &x, &y);
  EXPECT_EQ(x, y);
  return x;
}

// The alpha of a pixel of the surface, in its own pixels.
int PixelAlpha(const Cairo::RefPtr<Cairo::Surface>& surface, int px, int py) {
  cairo_surface_t* image = cairo_surface_map_to_image(surface->cobj(), nullptr);
  int alpha = -1;
  if (px < cairo_image_surface_get_width(image) && py < cairo_image_surface_get_height(image))
    alpha = cairo_image_surface_get_data(image)[py * cairo_image_surface_get_stride(image) + px * 4 + 3];
  cairo_surface_unmap_image(surface->cobj(), image);
  return alpha;
}

std::pair<int, int> PngSize(const std::string& link) {
  const std::string head = "![](data:image/png;base64,";
  EXPECT_EQ(link.substr(0, head.size()), head);
  std::vector<uint8_t> png = Base64Decode(link.substr(head.size(), link.size() - head.size() - 1));
  auto loader = Gdk::PixbufLoader::create("png");
  loader->write(png.data(), png.size());
  loader->close();
  return {loader->get_pixbuf()->get_width(), loader->get_pixbuf()->get_height()};
}

// A 120 x 40 drawing with a horizontal line at y = 20 from x = 10 to 110.
std::string DrawingNote() {
  CStroke line;
  line.color[3] = 1;
  for (int i = 0; i <= 10; ++i) line.Append(10.0f + 10 * i, 20, 3);
  return "Text\n\n![](ql:" + EncodeDrawingPayload(120, 40, {line}) + ")\n\nMore\n";
}

class DrawingScaleTest : public MarkupTest {
protected:
  void TearDown() override { SetScale(1); }
  CBoundDrawing* Drawing() { return CPenInput::DrawingAt(At(6)); }
};

TEST_F(DrawingScaleTest, AScaleChangePaintsDrawingsAndTheOverlayAgainForIt) {
  Open(DrawingNote());
  CBoundDrawing* d = Drawing();
  ASSERT_NE(d, nullptr);
  RunFor(100);
  ASSERT_EQ(notebook.get_scale_factor(), 1);
  EXPECT_EQ(DeviceScale(d->Cache()), 1);
  EXPECT_EQ(DeviceScale(notebook.Pen().OverlaySurface()), 1);

  SetScale(2);
  ASSERT_TRUE(RunUntil([&] { return notebook.get_scale_factor() == 2; }));
  Settle();
  Cairo::RefPtr<Cairo::Surface> cache = d->Cache();
  EXPECT_EQ(DeviceScale(cache), 2);
  // Painted again, at twice the pixels: the line at y = 20 is at 40.
  EXPECT_EQ(PixelAlpha(cache, 2 * 60, 2 * 20), 255);
  EXPECT_EQ(PixelAlpha(cache, 2 * 60, 2 * 30), 0);
  EXPECT_EQ(DeviceScale(notebook.Pen().OverlaySurface()), 2);

  SetScale(1);
  ASSERT_TRUE(RunUntil([&] { return notebook.get_scale_factor() == 1; }));
  Settle();
  EXPECT_EQ(DeviceScale(d->Cache()), 1);
  EXPECT_EQ(DeviceScale(notebook.Pen().OverlaySurface()), 1);
}

// Export and the plain clipboard show the drawing as a PNG of its own size.
TEST_F(DrawingScaleTest, PngsHaveTheDrawingsSizeAtScale2) {
  SetScale(2);
  Open(DrawingNote());
  ASSERT_TRUE(RunUntil([&] { return notebook.get_scale_factor() == 2; }));
  Settle();
  CBoundDrawing* d = Drawing();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(DeviceScale(d->Cache()), 2);
  EXPECT_EQ(PngSize(d->Model().RenderPngLink()), std::make_pair(120, 40));
  std::string plain = SerializeNote(Buffer(), Buffer()->begin(), Buffer()->end(), true);
  size_t at = plain.find("![](data:image/png");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(PngSize(plain.substr(at, plain.find(')', at) + 1 - at)), std::make_pair(120, 40));
}

// A note loaded into a view that has no windows yet (the window shows
// after the note is read): its drawings are painted for the window once
// it is there, not on plain images of scale 1.
TEST(DrawingRealizeTest, ADrawingLoadedBeforeTheViewIsRealizedGetsASurfaceOfTheWindowsKind) {
  SetScale(2);
  {
    Gtk::Window window;
    CNotebook notebook;
    notebook.Initialise(QL_SOURCE_DIR, false);
    window.add(notebook);
    window.set_default_size(400, 300);
    ASSERT_FALSE(notebook.get_realized());
    Gtk::TextIter start = notebook.SourceBuffer()->begin();
    DeserializeNote(notebook.SourceBuffer(), start, DrawingNote());
    CBoundDrawing* d = CPenInput::DrawingAt(notebook.SourceBuffer()->get_iter_at_offset(6));
    ASSERT_NE(d, nullptr);
    d->Cache();  // asked for before there is a window
    window.show_all();
    RunFor(100);
    Cairo::RefPtr<Cairo::Surface> cache = d->Cache();
    EXPECT_NE(cairo_surface_get_type(cache->cobj()), CAIRO_SURFACE_TYPE_IMAGE);
    EXPECT_EQ(DeviceScale(cache), 2);
    EXPECT_EQ(PixelAlpha(cache, 2 * 60, 2 * 20), 255);
  }
  SetScale(1);
}

}  // namespace
