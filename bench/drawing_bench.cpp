// Drawing storage and editing costs, each against a baseline measured in
// the same benchmark; the "ratio" counter is ours / baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gtkmm.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "drawing/bound_drawing.h"
#include "ink/drawing_payload.h"
#include "ink/stroke_record.h"
#include "ink/stroke_segments.h"

namespace {

using bench::Clock;
using bench::Compare;
using bench::GtkReady;
using bench::Strokes;
using bench::Walk;

std::unique_ptr<CBoundDrawing> NewDrawing() {
  return std::unique_ptr<CBoundDrawing>(new CBoundDrawing(Glib::RefPtr<Gdk::Window>()));
}

const std::vector<CStroke>& TwoHundredStrokes() {
  static const std::vector<CStroke> strokes = Strokes(200, 60, 800, 600);
  return strokes;
}

// Writing a drawing that changed (a loaded, unchanged one returns its
// text as is) against compress2 alone of the same raw record.
void BM_Drawing_Serialize_vs_compress2(benchmark::State& state) {
  const std::vector<CStroke>& strokes = TwoHundredStrokes();
  std::vector<uint8_t> record = WriteStrokeRecord(800, 600, strokes);
  std::vector<uint8_t> packed(compressBound(record.size()));
  Compare(
      state, [&] { benchmark::DoNotOptimize(EncodeDrawingPayload(800, 600, strokes)); },
      [&] {
        uLongf size = packed.size();
        compress2(packed.data(), &size, record.data(), record.size(), 9);
        benchmark::DoNotOptimize(size);
      });
}
BENCHMARK(BM_Drawing_Serialize_vs_compress2)->Unit(benchmark::kMillisecond);

// Saving an unchanged loaded drawing against writing it afresh.
void BM_Drawing_SerializeUnchanged_vs_fresh(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  const std::vector<CStroke>& strokes = TwoHundredStrokes();
  std::string payload = EncodeDrawingPayload(800, 600, strokes);
  auto drawing = NewDrawing();
  drawing->Model().Deserialize(payload);
  Compare(
      state, [&] { benchmark::DoNotOptimize(drawing->Model().Serialize()); },
      [&] { benchmark::DoNotOptimize(EncodeDrawingPayload(800, 600, strokes)); });
}
BENCHMARK(BM_Drawing_SerializeUnchanged_vs_fresh)->Unit(benchmark::kMillisecond);

// Loading into a drawing widget against uncompress alone.
void BM_Drawing_Deserialize_vs_uncompress(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  const std::vector<CStroke>& strokes = TwoHundredStrokes();
  std::vector<uint8_t> record = WriteStrokeRecord(800, 600, strokes);
  uLongf packed_size = compressBound(record.size());
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, record.data(), record.size(), 9);
  std::string payload = EncodeDrawingPayload(800, 600, strokes);
  std::vector<uint8_t> out(record.size());
  auto drawing = NewDrawing();
  Compare(
      state,
      [&] {
        drawing->Model().Deserialize(payload);
        benchmark::DoNotOptimize(drawing->Model().Strokes().data());
      },
      [&] {
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packed_size);
        benchmark::DoNotOptimize(out.data());
      });
  if (drawing->Model().IsDamaged() || drawing->Model().Strokes().size() != strokes.size()) state.SkipWithError("payload not read");
}
BENCHMARK(BM_Drawing_Deserialize_vs_uncompress)->Unit(benchmark::kMillisecond);

// Thinning a 10,000-point stroke; items_per_second are input points.
void BM_Stroke_Simplify10000(benchmark::State& state) {
  std::mt19937 rng(3);
  CStroke walk = Walk(rng, 10000, 4000, 0, 4000);
  // Simplify reports each stroke on stdout; keep that out of the results.
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  for (auto _ : state) {
    state.PauseTiming();
    CStroke s = walk;
    state.ResumeTiming();
    s.Simplify();
    benchmark::DoNotOptimize(s.xcoords.data());
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Stroke_Simplify10000)->Unit(benchmark::kMicrosecond);

// Eraser positions whose disc of radius 2 touches no ink of `tile`, away
// from the tile's edges.
std::vector<std::pair<float, float>> MissingSpots(const std::vector<CStroke>& tile, float w, float h) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> ux(0, w), uy(5, h - 5);
  std::vector<std::pair<float, float>> spots;
  while (spots.size() < 512) {
    float x = ux(rng), y = uy(rng);
    bool clear = true;
    for (size_t k = 0; k < tile.size() && clear; ++k)
      ForEachSegment(tile[k], int(k), [&](const SSegment& s) { clear = clear && !Touches(s, x, y, 2); });
    if (clear) spots.emplace_back(x, y);
  }
  return spots;
}

// An eraser touching nothing in 10,000 strokes against 100, at the same
// density: the large drawing is the small one stacked 100 times. Argument 0
// jumps to a random tile at every event (cold memory), argument 1 keeps to
// one tile, as an eraser dragged over one part of the drawing does.
void BM_Drawing_EraseAtMiss_10000_vs_100_strokes(benchmark::State& state) {
  const bool local = state.range(0) == 1;
  if (!GtkReady()) return state.SkipWithError("no display");
  const float w = 800, h = 600;
  std::vector<CStroke> tile = Strokes(100, 60, w, h, 5);
  auto small = NewDrawing(), large = NewDrawing();
  for (int k = 0; k < 100; ++k)
    for (const CStroke& s : tile) {
      CStroke copy = s;
      if (k == 0) small->Model().AddStroke(copy, false, 0, 0);
      large->Model().AddStroke(copy, false, 0, k * h);
    }
  std::vector<std::pair<float, float>> spots = MissingSpots(tile, w, h);
  // The index, and the grid where the eraser goes, are made once: before timing.
  for (const auto& p : spots) {
    small->Model().EraseAt(p.first, p.second, 2);
    for (int k = 0; k < 100; ++k) large->Model().EraseAt(p.first, p.second + float(k) * h, 2);
  }
  size_t i = 0;
  Compare(
      state,
      [&] {
        auto& p = spots[i % spots.size()];
        large->Model().EraseAt(p.first, p.second + static_cast<float>(local ? 50 : (i * 37) % 100) * h, 2);
      },
      [&] {
        auto& p = spots[i % spots.size()];
        small->Model().EraseAt(p.first, p.second, 2);
        ++i;
      });
  if (small->Model().Strokes().size() != 100 || large->Model().Strokes().size() != 10000) state.SkipWithError("the eraser hit a stroke");
}
BENCHMARK(BM_Drawing_EraseAtMiss_10000_vs_100_strokes)->Arg(0)->Arg(1);

// The eraser as it was before it looked at segments, kept as a baseline: a
// bit for each pixel that holds a point, the points by 16-pixel cell, and
// a stroke hit only where one of its points lies within the radius.
class CPointEraser {
public:
  CPointEraser(const std::vector<CStroke>& strokes, int width, int height) {
    columns = width / 8 + 1;
    rows = height / 8 + 1;
    bits.assign(size_t(columns) * size_t(rows), 0);
    for (size_t i = 0; i < strokes.size(); ++i)
      for (size_t j = 0; j < strokes[i].xcoords.size(); ++j) {
        float x = strokes[i].xcoords[j], y = strokes[i].ycoords[j];
        int px = int(x), py = int(y);
        bits[size_t(py / 8) * size_t(columns) + size_t(px / 8)] |= uint64_t(1) << (py % 8 * 8 + px % 8);
        cells[Key(x, y)].push_back({x, y, int(i)});
      }
  }
  // Out of line, as EraseAt is.
  __attribute__((noinline)) int Hit(float x, float y, float r) const {
    if (!MayHold(x, y, r)) return -1;
    int keys[5] = {Key(x, y), Key(x - r, y - r), Key(x + r, y - r), Key(x - r, y + r), Key(x + r, y + r)};
    std::sort(keys, keys + 5);
    for (int* key = keys; key != std::unique(keys, keys + 5); ++key) {
      auto cell = cells.find(*key);
      if (cell == cells.end()) continue;
      for (const SPoint& p : cell->second)
        if (r * r > (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y)) return p.stroke;
    }
    return -1;
  }

private:
  struct SPoint {
    float x, y;
    int stroke;
  };
  static int Key(float x, float y) { return (int(y) / 16) * 65536 + int(x) / 16; }
  // Whether a point's pixel lies in the box (x - r, x + r) x (y - r, y + r),
  // a word of 8 x 8 pixels at a time.
  bool MayHold(float x, float y, float r) const {
    double x0 = std::floor(double(x) - r), x1 = std::floor(double(x) + r);
    double y0 = std::floor(double(y) - r), y1 = std::floor(double(y) + r);
    double right = double(columns) * 8 - 1, bottom = double(rows) * 8 - 1;
    if (x1 < 0 || y1 < 0 || x0 > right || y0 > bottom) return false;
    int px0 = int(std::max(x0, 0.0)), px1 = int(std::min(x1, right));
    int py0 = int(std::max(y0, 0.0)), py1 = int(std::min(y1, bottom));
    for (int ty = py0 / 8; ty <= py1 / 8; ++ty) {
      int ly0 = std::max(py0 - ty * 8, 0), ly1 = std::min(py1 - ty * 8, 7);
      for (int tx = px0 / 8; tx <= px1 / 8; ++tx) {
        int lx0 = std::max(px0 - tx * 8, 0), lx1 = std::min(px1 - tx * 8, 7);
        uint64_t row = ((uint64_t(1) << (lx1 - lx0 + 1)) - 1) << lx0, mask = 0;
        for (int ly = ly0; ly <= ly1; ++ly) mask |= row << (8 * ly);
        if (bits[size_t(ty) * size_t(columns) + size_t(tx)] & mask) return true;
      }
    }
    return false;
  }
  int columns, rows;
  std::vector<uint64_t> bits;
  std::unordered_map<int, std::vector<SPoint>> cells;
};

// An eraser touching nothing, by segments, against the point test, in the
// same drawing of 10,000 strokes (100 strokes to 800 x 600 pixels, stacked
// 100 times). Argument 0 jumps to a random tile at every event, argument 1
// keeps to one tile.
void BM_Drawing_EraseAtMiss_segments_vs_points_10000_strokes(benchmark::State& state) {
  const bool local = state.range(0) == 1;
  if (!GtkReady()) return state.SkipWithError("no display");
  const float w = 800, h = 600;
  std::vector<CStroke> tile = Strokes(100, 60, w, h, 5), all;
  auto drawing = NewDrawing();
  for (int k = 0; k < 100; ++k)
    for (const CStroke& s : tile) {
      CStroke copy = s;
      drawing->Model().AddStroke(copy, false, 0, k * h);
      all.push_back(drawing->Model().Strokes().back());
    }
  CPointEraser points(all, drawing->Model().Width(), drawing->Model().Height());
  std::vector<std::pair<float, float>> spots = MissingSpots(tile, w, h);
  drawing->Model().EraseAt(-100, -100, 2);  // builds the index and the grid
  // The same places for both, in runs of 512 that take turns going first:
  // every spot in every tile in a random order, or in one tile only.
  std::vector<std::pair<float, float>> places;
  for (int k = 0; k < (local ? 1 : 100); ++k)
    for (const auto& spot : spots) places.emplace_back(spot.first, spot.second + float(local ? 50 : k) * h);
  std::shuffle(places.begin(), places.end(), std::mt19937(17));
  // The grid is worked out where the eraser goes, once: done before timing.
  for (const auto& p : places) drawing->Model().EraseAt(p.first, p.second, 2);
  const size_t run = 512;
  size_t at = 0;
  int hits = 0;
  double t_ours = 0, t_base = 0;
  auto ours = [&] {
    auto a = Clock::now();
    for (size_t i = at; i < at + run; ++i) drawing->Model().EraseAt(places[i].first, places[i].second, 2);
    t_ours += std::chrono::duration<double>(Clock::now() - a).count();
  };
  auto base = [&] {
    auto a = Clock::now();
    for (size_t i = at; i < at + run; ++i) hits += points.Hit(places[i].first, places[i].second, 2) >= 0;
    t_base += std::chrono::duration<double>(Clock::now() - a).count();
  };
  bool first = true;
  for (auto _ : state) {
    if (first) {
      ours();
      base();
    } else {
      base();
      ours();
    }
    first = !first;
    at = (at + run) % places.size();
  }
  const double n = double(state.iterations() * run);
  state.counters["ours_us"] = t_ours / n * 1e6;
  state.counters["baseline_us"] = t_base / n * 1e6;
  state.counters["ratio"] = t_ours / t_base;
  if (drawing->Model().Strokes().size() != 10000 || hits > 0) state.SkipWithError("the eraser hit a stroke");
}
BENCHMARK(BM_Drawing_EraseAtMiss_segments_vs_points_10000_strokes)->Arg(0)->Arg(1);

// Adding a 60-point stroke to a drawing of 10,000 strokes against an empty
// one of the same size; both caches exist, so only the new stroke is painted.
void BM_Drawing_AddStroke_into10000_vs_empty(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  auto full = NewDrawing(), empty = NewDrawing();
  for (CStroke& s : Strokes(10000, 60, 800, 600, 11)) full->Model().AddStroke(s, false, 0, 0);
  empty->Model().Resize(full->Model().Width(), full->Model().Height(), 0, 0);
  full->Cache();
  empty->Cache();
  std::mt19937 rng(13);
  std::vector<CStroke> news;
  for (int i = 0; i < 256; ++i) news.push_back(Walk(rng, 60, 790, 0, 590));
  size_t i = 0;
  Compare(
      state, [&] { full->Model().AddStroke(news[i % news.size()], false, 0, 0); },
      [&] { empty->Model().AddStroke(news[i++ % news.size()], false, 0, 0); });
}
BENCHMARK(BM_Drawing_AddStroke_into10000_vs_empty)->Unit(benchmark::kMicrosecond);

}  // namespace
