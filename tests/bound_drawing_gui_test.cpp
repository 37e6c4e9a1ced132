// The drawing widget over its model: what it is to the toolkit, and its
// picture kept up to date with the model's changes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/bound_drawing.h"
#include "ink/drawing_model.h"
#include "support/gui_util.h"

namespace {

CStroke Line(std::vector<std::pair<float, float>> points, float width = 2, float alpha = 1) {
  CStroke s;
  s.color[0] = 0.2f;
  s.color[3] = alpha;
  for (auto& p : points) s.Append(p.first, p.second, width);
  return s;
}

// A drawing owned by the test, with an image-surface cache.
struct Drawing {
  std::unique_ptr<CBoundDrawing> d{new CBoundDrawing(Glib::RefPtr<Gdk::Window>())};
  CBoundDrawing* operator->() { return d.get(); }
  CBoundDrawing& operator*() { return *d; }
};

int Alpha(CBoundDrawing& d, int x, int y) {
  auto image = Cairo::RefPtr<Cairo::ImageSurface>::cast_dynamic(d.Cache());
  image->flush();
  return image->get_data()[y * image->get_stride() + x * 4 + 3];
}

std::string Captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

std::string PayloadOf(const std::string& link) {
  EXPECT_EQ(link.substr(0, 7), "![](ql:");
  EXPECT_EQ(link.back(), ')');
  return link.substr(7, link.size() - 8);
}

}  // namespace

TEST(BoundDrawingTest, TypeNameIdentifiesDrawings) {
  Drawing d;
  EXPECT_STREQ(G_OBJECT_TYPE_NAME(d->gobj()), "gtkmm__CustomObject_CBoundDrawing");
  EXPECT_EQ(IsBoundDrawing(d.d.get()), d.d.get());
  Gtk::DrawingArea other;
  EXPECT_EQ(IsBoundDrawing(&other), nullptr);
  EXPECT_EQ(IsBoundDrawing(nullptr), nullptr);
  EXPECT_EQ(d->Model().Width(), 1);
  EXPECT_EQ(d->Model().Height(), 1);
}

// The picture is kept up to date without painting everything: a new
// stroke is painted over it, a moved origin moves it.
TEST(BoundDrawingTest, CachePaintsNewStrokesAndMovesWithTheOrigin) {
  Drawing d;
  CStroke s = Line({{12, 10}, {40, 10}}, 4);
  d->Model().AddStroke(s, false, 0, 0);
  int w = d->Model().Width(), h = d->Model().Height();
  ASSERT_EQ(Alpha(*d, 20, 10), 255);
  CStroke more = Line({{12, 16}, {30, 16}});
  d->Model().AddStroke(more, false, 0, 0);
  EXPECT_EQ(Alpha(*d, 20, 16), 255) << "painted into the cache";

  ASSERT_TRUE(d->Model().Resize(w, d->Model().Height(), -10, 0));
  EXPECT_EQ(Alpha(*d, 48, 10), 255);
  EXPECT_EQ(Alpha(*d, 17, 10), 0);
  int size_w = 0, size_h = 0;
  d->get_size_request(size_w, size_h);
  EXPECT_EQ(size_w, w + 10);
  EXPECT_GE(size_h, h);

  ASSERT_TRUE(d->Model().Resize(d->Model().Width(), d->Model().Height(), 10, 0));  // cuts the left edge off
  EXPECT_EQ(Alpha(*d, 20, 10), 255);
  EXPECT_EQ(Alpha(*d, 20, 16), 255);
}

TEST(BoundDrawingTest, CacheFollowsErasingAndSelecting) {
  Drawing d;
  CStroke s = Line({{10, 20}, {60, 20}}, 2);
  d->Model().AddStroke(s, false, 0, 0);
  EXPECT_EQ(Alpha(*d, 30, 17), 0);

  d->Model().Select(50, 70, 10, 30);
  EXPECT_NEAR(Alpha(*d, 30, 17), 255 * 0.3, 2);  // halo faded to 30 %
  EXPECT_EQ(Alpha(*d, 30, 20), 255);              // the stroke over it

  d->Model().Select(200, 300, 0, 30);  // wholly right of the drawing
  EXPECT_EQ(Alpha(*d, 30, 17), 0);

  // Nothing selected and nothing hit: the cache is left alone.
  auto image = Cairo::RefPtr<Cairo::ImageSurface>::cast_dynamic(d->Cache());
  image->get_data()[0 * image->get_stride() + 3] = 77;
  image->mark_dirty();
  d->Model().Select(200, 300, 0, 30);
  d->Model().Select(1, 2, 1, 2);
  d->Model().Unselect();
  d->Model().EraseAt(40, 40, 1);
  EXPECT_EQ(Alpha(*d, 0, 0), 77);

  d->Model().EraseAt(10, 20, 3);
  EXPECT_TRUE(d->Model().Strokes().empty());
  EXPECT_EQ(Alpha(*d, 30, 20), 0) << "the cache is repainted";
  EXPECT_EQ(Alpha(*d, 0, 0), 0);
}

TEST(BoundDrawingTest, PictureIsPaintedOnFirstUseNotAtLoad) {
  CDrawingModel a;
  CStroke s1 = Line({{1.1f, 2.2f}, {30.3f, 4.4f}, {5.5f, 60.6f}}, 2.7f, 0.5f);
  a.AddStroke(s1, false, 0, 0);
  ASSERT_TRUE(a.Resize(150, 90, 0, 0));

  Drawing b;
  b->Model().Deserialize(PayloadOf(a.Serialize()));
  EXPECT_FALSE(b->cache) << "painted on first use, not at load";
  EXPECT_FALSE(b->Model().IsDecoded()) << "decoded on first use";
  int w = 0, h = 0;
  b->get_size_request(w, h);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 90);
  EXPECT_NEAR(Alpha(*b, 15, 3), 127, 1);  // half-transparent first stroke
}

// A drawing that could not be read completely says so, until the user
// draws in it: from then on it is what it shows.
TEST(BoundDrawingTest, DamagedDrawingSaysSoUntilDrawnIn) {
  Drawing d;
  d->Model().Deserialize("hello)(world");
  EXPECT_TRUE(d->Model().IsDamaged());
  EXPECT_TRUE(d->get_has_tooltip());
  EXPECT_NE(d->get_tooltip_text().raw().find("could not be read completely"), std::string::npos);
  int w = 0, h = 0;
  d->get_size_request(w, h);
  EXPECT_GE(w, 16);
  EXPECT_GE(h, 16);
  CStroke s = Line({{5, 5}, {8, 8}});
  ASSERT_TRUE(d->Model().AddStroke(s, false, 0, 0));
  EXPECT_FALSE(d->get_has_tooltip());
}

// A widget may show a model that lives on without it.
TEST(BoundDrawingTest, ShowsAModelItDoesNotOwn) {
  auto model = std::make_shared<CDrawingModel>();
  CStroke s = Line({{10, 10}, {40, 20}});
  model->AddStroke(s, false, 0, 0);
  const std::string link = model->Serialize();
  {
    CBoundDrawing d(Glib::RefPtr<Gdk::Window>(), model);
    EXPECT_EQ(&d.Model(), model.get());
    int w = 0, h = 0;
    d.get_size_request(w, h);
    EXPECT_EQ(w, 43);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(Alpha(d, 25, 15), 255);
    // Changed from outside, the widget follows.
    CStroke more = Line({{10, 30}, {60, 30}});
    model->AddStroke(more, false, 0, 0);
    d.get_size_request(w, h);
    EXPECT_EQ(w, 63);
    EXPECT_EQ(h, 33);
    EXPECT_EQ(Alpha(d, 30, 30), 255);
  }
  // The widget is gone; the model keeps its strokes and tells no one.
  ASSERT_EQ(model->Strokes().size(), 2u);
  CStroke third = Line({{70, 5}});
  EXPECT_TRUE(model->AddStroke(third, false, 0, 0));
  EXPECT_NE(model->Serialize(), link);
}

TEST(BoundDrawingTest, ShownInAWindowAndDestroyedWithIt) {
  auto* window = new Gtk::Window();
  auto* box = Gtk::manage(new Gtk::Box());
  window->add(*box);
  auto* d = Gtk::manage(new CBoundDrawing(Glib::RefPtr<Gdk::Window>()));
  d->Model().Deserialize(PayloadOf(([] {
    CDrawingModel a;
    CStroke s = Line({{5, 5}, {50, 30}});
    a.AddStroke(s, false, 0, 0);
    return a.Serialize();
  })()));
  box->pack_start(*d, false, false);
  window->show_all();
  RunUntilIdle();
  int w = 0, h = 0;
  d->get_size_request(w, h);
  EXPECT_EQ(w, 53);
  EXPECT_EQ(h, 33);
  EXPECT_EQ(d->get_allocated_width(), 53);
  char address[32];
  snprintf(address, sizeof address, "%08lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(d)));
  std::string out = Captured([&] {
    delete window;
    RunUntilIdle();
  });
  EXPECT_NE(out.find(std::string("unrealize event on ") + address + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("destroy event on ") + address + "\n"), std::string::npos) << out;
}
