// A drawing's strokes, index, selection and stored form, without a display.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "canvas.h"
#include "ink/base64.h"
#include "ink/drawing_model.h"

namespace {

// Every point gets the same width. Red is set to 0.2 and alpha as given; the other channels keep
// whatever a new CStroke holds.
CStroke Line(std::vector<std::pair<float, float>> points, float width = 2, float alpha = 1) {
  CStroke s;
  s.color[0] = 0.2f;
  s.color[3] = alpha;
  for (auto& p : points) s.Append(p.first, p.second, width);
  return s;
}

// Alpha of a pixel of the drawing's picture.
int Alpha(CDrawingModel& d, int x, int y) {
  // A fresh canvas of the drawing's current size is made on each call, so the pixel reflects the
  // strokes and selection as they are now.
  CCanvas canvas(d.Width(), d.Height());
  d.Render(canvas.cr());
  return canvas.Alpha(x, y);
}

// The cell index holds every segment of every stroke, under current
// indices and with the segment's own coordinates, and nothing else.
void ExpectCellsConsistent(CDrawingModel& d) {
  // want is filled by walking the strokes directly and have by walking the index. The final
  // equality catches both missing and stray entries, while check catches entries whose coordinates
  // or reach went stale.
  std::set<std::pair<int, int>> want, have;
  for (size_t i = 0; i < d.Strokes().size(); ++i)
    ForEachSegment(d.Strokes()[i], int(i), [&want](const SSegment& s) { want.emplace(s.stroke, s.point); });
  auto check = [&](const SSegment& entry) {
    have.emplace(entry.stroke, entry.point);
    // An ASSERT inside the lambda only returns from the lambda. A stroke index out of range skips
    // the comparison, but the walk over the other entries goes on.
    ASSERT_LT(size_t(entry.stroke), d.Strokes().size());
    bool same = false;
    ForEachSegment(d.Strokes()[size_t(entry.stroke)], entry.stroke, [&](const SSegment& s) {
      same = same || (s.point == entry.point && s.x0 == entry.x0 && s.y0 == entry.y0 && s.x1 == entry.x1 &&
                      s.y1 == entry.y1 && s.reach == entry.reach);
    });
    EXPECT_TRUE(same) << "stroke " << entry.stroke << " point " << entry.point;
  };
  d.Cells().ForEachCell([&](int, const CSegmentIndex::Cell& cell) {
    for (auto& entry : cell) check(entry);
  });
  // Entries held in Long() rather than in a cell must match their strokes in the same way.
  for (auto& entry : d.Cells().Long()) check(entry);
  EXPECT_EQ(have, want);
}

// Drops the 7-character "![](ql:" head and the closing ")", leaving the stored payload; for
// example "![](ql:12,AB)" gives "12,AB".
std::string PayloadOf(const std::string& link) {
  EXPECT_EQ(link.substr(0, 7), "![](ql:");
  EXPECT_EQ(link.back(), ')');
  return link.substr(7, link.size() - 8);
}

// Reads a PNG file from memory.
class CPng {
public:
  // cairo pulls the whole PNG through Read during this call, so rest and at matter only while the
  // constructor runs.
  explicit CPng(const std::vector<uint8_t>& bytes) : rest(bytes) {
    image = cairo_image_surface_create_from_png_stream(Read, this);
  }
  ~CPng() { cairo_surface_destroy(image); }
  CPng(const CPng&) = delete;
  CPng& operator=(const CPng&) = delete;
  // Check cairo_surface_status before using it; a failed read still yields a surface that the
  // destructor releases.
  cairo_surface_t* image;

private:
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<CPng*>(closure);
    // Comparing the remaining size with length keeps the unsigned subtraction from wrapping, since
    // at only advances after this check passes. A request past the end fails the read instead of
    // copying beyond the buffer.
    if (self->rest.size() - self->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->rest.data() + self->at, length);
    self->at += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::vector<uint8_t> rest;
  size_t at = 0;
};

}  // namespace

// Each point is moved by dx before it is checked. 9.5 - 10 = -0.5 lies left of 0, so it is refused
// unless forced, which stores it at 0. 10 - 10 = 0 is accepted as is. A drawing with no strokes
// reports width 1.
TEST(DrawingModelTest, AddStrokeGrowsClampsAndRefuses) {
  struct Case {
    const char* name;
    float x, w, dx;
    bool force, added;
    float stored_x;
    int min_width;
  } cases[] = {
      {"right edge with width", 99.6f, 2.5f, 0, false, true, 99.6f, 102},
      {"left of the drawing", 9.5f, 1, -10, false, false, 0, 1},
      {"forced onto the edge", 9.5f, 1, -10, true, true, 0, 2},
      {"on the edge", 10, 1, -10, false, true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrawingModel d;
    CStroke s = Line({{c.x, 5}});
    s.widths[0] = c.w;
    EXPECT_EQ(d.AddStroke(s, c.force, c.dx, 0), c.added);
    ASSERT_EQ(d.Strokes().size(), c.added ? 1u : 0u);
    if (c.added) {
      EXPECT_EQ(d.Strokes()[0].xcoords[0], c.stored_x);
    }
    EXPECT_EQ(d.Width(), c.min_width);
    ExpectCellsConsistent(d);
  }
  // Only growing: a small stroke keeps the size.
  CDrawingModel d;
  CStroke big = Line({{10, 10}, {80, 60}});
  CStroke small = Line({{3, 3}, {5, 5}});
  d.AddStroke(big, false, 0, 0);
  d.AddStroke(small, false, 0, 0);
  EXPECT_EQ(d.Width(), 83);
  EXPECT_EQ(d.Height(), 63);
  // (45, 35) is the midpoint of the big line from (10, 10) to (80, 60), so it is fully inked. (70,
  // 10) is far from both strokes.
  EXPECT_EQ(Alpha(d, 45, 35), 255);
  EXPECT_EQ(Alpha(d, 70, 10), 0);
}

TEST(DrawingModelTest, ResizeMovesStrokes) {
  CDrawingModel d;
  CStroke s = Line({{12, 10}, {40, 10}}, 4);
  d.AddStroke(s, false, 0, 0);
  int w = d.Width(), h = d.Height();

  EXPECT_FALSE(d.Resize(w, h, 13, 0)) << "a point has x < 13";
  EXPECT_FALSE(d.Resize(5, h, 10, 0)) << "negative width";
  EXPECT_EQ(d.Width(), w);
  EXPECT_EQ(d.Strokes()[0].xcoords[0], 12);

  // The size passed is the size before the move, and the result is that size minus dx: w - (-10) =
  // w + 10. Every x coordinate moves by -dx, so 12 becomes 22.
  ASSERT_TRUE(d.Resize(w, h, -10, 0));
  EXPECT_EQ(d.Width(), w + 10);
  EXPECT_EQ(d.Height(), h);
  EXPECT_EQ(d.Strokes()[0].xcoords[0], 22);
  ExpectCellsConsistent(d);

  // (w + 10) - 10 gives back w, and 22 - 10 gives back 12. The earlier dx of 13 was refused
  // because 12 - 13 would fall below 0.
  ASSERT_TRUE(d.Resize(d.Width(), d.Height(), 10, 0));  // cuts the left edge off
  EXPECT_EQ(d.Width(), w);
  EXPECT_EQ(d.Strokes()[0].xcoords[0], 12);
  ExpectCellsConsistent(d);
}

// The eraser's disc (radius 2 here) takes a stroke when it touches the
// stroke's ink: the line between its points, as wide as it is painted
// (width 2, so 1 on each side), with round ends.
TEST(DrawingModelTest, EraseRemovesWholeStrokesWhoseInkTheDiscTouches) {
  struct Case {
    const char* name;
    float ex, ey;
    std::vector<int> left;  // strokes left, by their original index
  } cases[] = {
      {"on a point", 50, 50, {1, 2, 3}},
      {"on the line between points, far from both", 30, 80, {0, 1, 2}},
      {"beside the line, touching its edge", 30, 82.9f, {0, 1, 2}},
      {"beside the line, just clear of its edge", 30, 83.1f, {0, 1, 2, 3}},
      {"beside the line, exactly at reach", 70, 53, {0, 1, 2, 3}},
      {"past the round end, touching", 92.9f, 50, {1, 2, 3}},
      {"past the round end, clear", 93.1f, 50, {0, 1, 2, 3}},
      {"two strokes in one cell", 60, 30, {0, 3}},
      {"across a cell border", 47.5f, 64, {0, 1, 2}},  // the point at (47.5, 65.9) lies in the cell below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrawingModel d;
    // Reach is the eraser radius plus half the width, 2 + 1 = 3. At (30, 82.9) the line y = 80 is
    // 2.9 away, so stroke 3 goes; at 83.1 it stays. At (70, 53), exactly 3 from y = 50, stroke 0
    // stays, so only strictly closer counts. At (60, 30), strokes 1 and 2 lie 1 and about 1.41
    // away.
    std::vector<CStroke> in = {Line({{50, 50}, {90, 50}}), Line({{61, 30}, {61, 20}}), Line({{59, 31}, {5, 31}}),
                               Line({{47.5f, 65.9f}, {10, 80}, {50, 80}})};
    for (CStroke& s : in) {
      // The original index is kept in the green channel, so surviving strokes can be named
      // whatever positions they end up in.
      s.color[1] = static_cast<float>(&s - in.data());  // tags the stroke
      d.AddStroke(s, false, 0, 0);
    }
    int w = d.Width(), h = d.Height();
    d.EraseAt(c.ex, c.ey, 2);
    std::vector<int> left;
    for (const CStroke& s : d.Strokes()) left.push_back(static_cast<int>(s.color[1]));
    EXPECT_EQ(left, c.left);
    // Removing strokes never changes the drawing's size.
    EXPECT_EQ(d.Width(), w);
    EXPECT_EQ(d.Height(), h);
    ExpectCellsConsistent(d);
  }
}

// The eraser's quick look must see strokes that came after it last
// looked: added beyond the old edges, moved by a resize, put back by undo.
TEST(DrawingModelTest, EraseReachesStrokesChangedSinceItLastLooked) {
  CDrawingModel d;
  CStroke first = Line({{10, 10}, {20, 10}});
  d.AddStroke(first, false, 0, 0);
  d.EraseAt(100, 100, 2);  // looks, and finds nothing
  CStroke far = Line({{400, 300}, {410, 300}});
  d.AddStroke(far, false, 0, 0);
  CStroke near = Line({{15, 16}});
  d.AddStroke(near, false, 0, 0);
  std::vector<std::pair<int, CStroke>> removed;
  // removed receives each erased stroke with its index, in the order they were erased. The far
  // stroke lies well beyond the size the first EraseAt saw.
  d.EraseAt(409, 300, 2, &removed);
  d.EraseAt(15, 16, 2, &removed);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].second.xcoords[0], 400);
  EXPECT_EQ(removed[1].second.ycoords[0], 16);

  // Moved left by 5: the stroke is found at its new place only.
  ASSERT_TRUE(d.Resize(d.Width(), d.Height(), 5, 0));
  // After the move with dx 5, the stroke spans x 5 to 15. (20, 10) is 5 from its end, beyond the
  // reach 1 + 1 = 2, so the old place finds nothing.
  d.EraseAt(20, 10, 1);
  EXPECT_EQ(d.Strokes().size(), 1u);
  d.EraseAt(5, 10, 2);
  EXPECT_TRUE(d.Strokes().empty());
  ExpectCellsConsistent(d);
}

TEST(DrawingModelTest, ErasingEverythingKeepsAnEmptyDrawingOfTheSameSize) {
  CDrawingModel d;
  CStroke s = Line({{10, 10}, {20, 10}});
  d.AddStroke(s, false, 0, 0);
  std::string before = d.Serialize();
  d.EraseAt(10, 10, 3);
  EXPECT_TRUE(d.Strokes().empty());
  // The size stays 23 wide, the same as with the stroke. The number before the comma counts the
  // bytes of the unpacked record: 12 for a drawing with no strokes.
  EXPECT_EQ(d.Width(), 23);
  EXPECT_NE(d.Serialize(), before);
  EXPECT_EQ(PayloadOf(d.Serialize()).substr(0, 3), "12,");
}

TEST(DrawingModelTest, SelectPaintsFadedHalosAndClearsOutside) {
  CDrawingModel d;
  CStroke s = Line({{10, 20}, {60, 20}}, 2);
  d.AddStroke(s, false, 0, 0);
  EXPECT_EQ(Alpha(d, 30, 17), 0);

  // The first two arguments are x bounds and the last two y bounds. The box x 50..70, y 10..30
  // overlaps the stroke, so the stroke is selected. (30, 17) lies 3 below its centre line, outside
  // the ink but inside the halo.
  d.Select(50, 70, 10, 30);
  EXPECT_TRUE(d.HasSelection());
  EXPECT_NEAR(Alpha(d, 30, 17), 255 * 0.3, 2);  // halo faded to 30 %
  EXPECT_EQ(Alpha(d, 30, 20), 255);              // the stroke over it

  d.Select(200, 300, 0, 30);  // wholly right of the drawing
  EXPECT_FALSE(d.HasSelection());
  EXPECT_TRUE(d.Strokes()[0].selected.empty());
  EXPECT_EQ(Alpha(d, 30, 17), 0);
}

TEST(DrawingModelTest, SerializeRoundTripsBitForBit) {
  CDrawingModel a;
  CStroke s1 = Line({{1.1f, 2.2f}, {30.3f, 4.4f}, {5.5f, 60.6f}}, 2.7f, 0.5f);
  CStroke s2 = Line({{100.125f, 7}}, 3.1f);
  s2.color[2] = 0.9f;
  a.AddStroke(s1, false, 0, 0);
  a.AddStroke(s2, false, 0, 0);
  ASSERT_TRUE(a.Resize(150, 90, 0, 0));
  // Selecting everything before saving shows that the selection is not stored: b's strokes come
  // back unselected.
  a.Select(0, 200, 0, 200);
  std::string link = a.Serialize();

  CDrawingModel b;
  b.Deserialize(PayloadOf(link));
  EXPECT_FALSE(b.IsDamaged());
  EXPECT_EQ(b.Width(), 150);
  EXPECT_EQ(b.Height(), 90);
  ASSERT_EQ(b.Strokes().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const CStroke &x = a.Strokes()[i], &y = b.Strokes()[i];
    // The four color channels are compared as raw bytes, so they must be identical, not merely
    // close.
    EXPECT_EQ(std::memcmp(x.color, y.color, 16), 0);
    EXPECT_EQ(x.xcoords, y.xcoords);
    EXPECT_EQ(x.ycoords, y.ycoords);
    EXPECT_EQ(x.widths, y.widths);
    EXPECT_TRUE(y.selected.empty());
  }
  EXPECT_FALSE(b.HasSelection());
  ExpectCellsConsistent(b);
  // Writing b back yields the very same link, so the same strokes and size always encode the same
  // way.
  EXPECT_EQ(b.Serialize(), link);
  // (15, 3) lies on the first segment from (1.1, 2.2) to (30.3, 4.4), painted at alpha 0.5, which
  // gives about 127.
  EXPECT_NEAR(Alpha(b, 15, 3), 127, 1);  // half-transparent first stroke

  // A loaded link is written back as it was, even when another writer
  // compressed it differently, until the drawing changes.
  std::vector<uint8_t> raw(12, 0);
  raw[0] = 9;
  raw[4] = 9;
  uLongf size = compressBound(raw.size());
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), raw.size(), 1);
  packed.resize(size);
  std::string foreign = " 12," + Base64Encode(packed);
  CDrawingModel c;
  c.Deserialize(foreign);
  EXPECT_FALSE(c.IsDamaged());
  EXPECT_EQ(c.Serialize(), "![](ql:" + foreign + ")");
  CStroke s3 = Line({{2, 2}});
  c.AddStroke(s3, false, 0, 0);
  // Adding a stroke rebuilds the record from the strokes, so the length grows from 12 to 44 for
  // one single-point stroke.
  EXPECT_EQ(PayloadOf(c.Serialize()).substr(0, 3), "44,");
}

TEST(DrawingModelTest, DamagedPayloadIsWrittenBackUntilTheUserDraws) {
  CDrawingModel a;
  CStroke s1 = Line({{10, 10}, {40, 10}});
  CStroke s2 = Line({{10, 30}, {40, 30}});
  a.AddStroke(s1, false, 0, 0);
  a.AddStroke(s2, false, 0, 0);
  std::string good = PayloadOf(a.Serialize());
  size_t comma = good.find(',');
  std::vector<uint8_t> packed = Base64Decode(good.substr(comma + 1));
  std::vector<uint8_t> flipped = packed;
  flipped[flipped.size() - 6] ^= 0x01;  // damages the end of the stream
  struct Case {
    const char* name;
    std::string payload;
    int strokes;  // strokes read completely, -1: depends on where zlib stops
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 8), -1},
      {"flipped bit", good.substr(0, comma + 1) + Base64Encode(flipped), -1},
      {"hostile length", "2147483644," + good.substr(comma + 1), 0},
      {"not a payload", "hello)(world", 0},
      {"second stroke cut off", "64," + good.substr(comma + 1), 1},
      {"length beyond the record", "120," + good.substr(comma + 1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDrawingModel d;
    // Each case must be written back exactly as it was given. This holds through selection,
    // unselection and an erase that misses. Only AddStroke replaces it, with a fresh record that
    // reads back undamaged and holds the strokes read plus the new one.
    d.Deserialize(c.payload);
    EXPECT_TRUE(d.IsDamaged());
    if (c.strokes >= 0) {
      EXPECT_EQ(d.Strokes().size(), size_t(c.strokes));
    }
    // Even an unreadable payload leaves a drawing at least 16 wide.
    EXPECT_GE(d.Width(), 16);
    EXPECT_EQ(d.Serialize(), "![](ql:" + c.payload + ")");
    d.Select(0, 100, 0, 100);
    d.Unselect();
    d.EraseAt(300, 300, 2);  // erases nothing
    EXPECT_EQ(d.Serialize(), "![](ql:" + c.payload + ")");
    EXPECT_FALSE(d.RenderPngLink().empty());
    CStroke more = Line({{5, 5}, {8, 8}});
    size_t before = d.Strokes().size();
    ASSERT_TRUE(d.AddStroke(more, false, 0, 0));
    EXPECT_FALSE(d.IsDamaged());
    CDrawingModel e;
    e.Deserialize(PayloadOf(d.Serialize()));
    EXPECT_FALSE(e.IsDamaged());
    EXPECT_EQ(e.Strokes().size(), before + 1);
  }
}

TEST(DrawingModelTest, PngLinkHasTheDrawingsSize) {
  CDrawingModel d;
  CStroke s = Line({{10, 10}, {30, 20}});
  d.AddStroke(s, false, 0, 0);
  ASSERT_TRUE(d.Resize(120, 40, 0, 0));
  std::string link = d.RenderPngLink();
  const std::string head = "![](data:image/png;base64,";
  ASSERT_EQ(link.substr(0, head.size()), head);
  ASSERT_EQ(link.back(), ')');
  // The base64 text between the data-URL head and the closing ")" is decoded back into PNG bytes.
  CPng png(Base64Decode(link.substr(head.size(), link.size() - head.size() - 1)));
  ASSERT_EQ(cairo_surface_status(png.image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png.image), 120);
  EXPECT_EQ(cairo_image_surface_get_height(png.image), 40);
  EXPECT_EQ(cairo_image_surface_get_format(png.image), CAIRO_FORMAT_ARGB32) << "with alpha";
  const unsigned char* px = cairo_image_surface_get_data(png.image);
  const int stride = cairo_image_surface_get_stride(png.image);
  // (20, 15) is the midpoint of the line from (10, 10) to (30, 20), so it is opaque. (100, 35)
  // lies in the area Resize added, away from any ink.
  EXPECT_EQ(px[15 * stride + 20 * 4 + 3], 255);
  EXPECT_EQ(px[35 * stride + 100 * 4 + 3], 0);
}

// A view keeps its picture from what it hears: every change must be told,
// with what the view needs to paint only what changed, and nothing else.
TEST(DrawingModelTest, ObserversHearEachChangeAsTheViewNeedsIt) {
  CDrawingModel d;
  std::vector<std::string> heard;
  auto describe = [](const SDrawingChange& c) {
    // The names are indexed by c.kind, so they must follow the order of SDrawingChange's kinds.
    const char* kinds[] = {"resized", "stroke added", "strokes", "selection", "replaced", "loaded"};
    std::string text = kinds[c.kind];
    if (c.kind == SDrawingChange::RESIZED)
      text += " by " + std::to_string(c.dx) + "," + std::to_string(c.dy) + " from " + std::to_string(c.old_width) +
              "x" + std::to_string(c.old_height);
    if (c.kind == SDrawingChange::STROKE_ADDED) text += " " + std::to_string(c.stroke);
    if (c.damaged) text += ", damaged";
    if (c.content) text += ", content";
    if (c.repaired) text += ", repaired";
    return text;
  };
  CDrawingModel other;
  CStroke one = Line({{3, 3}, {9, 9}});
  other.AddStroke(one, false, 0, 0);
  const std::string stored = PayloadOf(other.Serialize());
  int id = d.Observe([&](const SDrawingChange& c) { heard.push_back(describe(c)); });
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> heard;
  } steps[] = {
      {"a stroke that grows the drawing",
       [&] {
         CStroke s = Line({{10, 10}, {30, 10}});
         d.AddStroke(s, false, 0, 0);
       },
       {"resized by 0,0 from 1x1, content", "stroke added 0, content"}},
      {"a stroke inside it",
       [&] {
         // A stroke that fits still sends a resized change with no content flag, naming the
         // unchanged 33x13.
         CStroke s = Line({{12, 10}});
         d.AddStroke(s, false, 0, 0);
       },
       {"resized by 0,0 from 33x13", "stroke added 1, content"}},
      {"a refused stroke", [&] {
         CStroke s = Line({{1, 1}});
         // dx -5 moves (1, 1) to (-4, 1), left of the drawing, so the stroke is refused and
         // nothing is heard.
         d.AddStroke(s, false, -5, 0);
       }, {}},
      {"the origin moved", [&] { d.Resize(33, 13, -4, 0); }, {"resized by -4,0 from 33x13, content"}},
      {"a refused move", [&] { d.Resize(37, 13, 20, 0); }, {}},
      {"the eraser missing", [&] { d.EraseAt(200, 200, 2); }, {}},
      {"a selection", [&] { d.Select(0, 50, 0, 50); }, {"selection"}},
      {"selected again", [&] { d.Select(0, 50, 0, 50); }, {"selection"}},
      {"unselected", [&] { d.Unselect(); }, {"selection"}},
      {"unselected again", [&] { d.Unselect(); }, {}},
      {"a selection beside every stroke", [&] { d.Select(0, 1, 0, 1); }, {}},
      {"the eraser hitting", [&] { d.EraseAt(16, 10, 2); }, {"strokes, content"}},
      {"an edit undone",
       [&] {
         // Applying an edit is heard as a single replaced change with content.
         SDrawingEdit edit;
         edit.old_width = 20;
         edit.old_height = 20;
         d.Apply(edit, true);
       },
       {"replaced, content"}},
      {"a payload, then its strokes",
       [&] {
         // Calling Strokes() right after Deserialize brings a second loaded change.
         d.Deserialize(stored);
         d.Strokes();
       },
       {"loaded", "loaded"}},
      {"a payload that cannot be read", [&] { d.Deserialize("hello"); }, {"loaded, damaged"}},
      {"a damaged drawing drawn in",
       [&] {
         // The unreadable payload leaves a 16x16 drawing. The first stroke drawn into it becomes
         // index 0 and its change carries repaired.
         d.Deserialize("hello");
         CStroke s = Line({{5, 5}});
         d.AddStroke(s, false, 0, 0);
       },
       {"loaded, damaged", "resized by 0,0 from 16x16", "stroke added 0, content, repaired"}},
  };
  for (Step& step : steps) {
    // heard is cleared before each step, so each step's expectation lists only what that step
    // caused.
    heard.clear();
    step.act();
    EXPECT_EQ(heard, step.heard) << step.what;
  }
  // After Forget the callback is not called, even for an erase that does remove a stroke.
  d.Forget(id);
  heard.clear();
  d.Unselect();
  d.EraseAt(5, 5, 3);
  EXPECT_TRUE(heard.empty());
}
