// The ink's quality and its editing: the cached picture painted with
// smooth variable-width paths against the older per-segment painting, and
// one drag step of a large selection against the same drag where nothing
// is selected. "ratio" is ours / baseline, both timed in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench_support.h"
#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "editor/notebook.h"
#include "ink/drawing_payload.h"

namespace {

using bench::Clock;
using bench::GtkReady;
using bench::QuietStdout;
using bench::Settle;
using bench::Strokes;

// 2,000 strokes of 60 points with widths varying from point to point,
// painted whole as the cached picture is after loading or undo.
void BM_Ink_Repaint2000_smooth_vs_segments(benchmark::State& state) {
  const int w = 800, h = 1200;
  std::vector<CStroke> strokes = Strokes(2000, 60, w, h, 3);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  auto clear = [cr] {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
  };
  bench::Compare(
      state,
      [&] {
        clear();
        for (const CStroke& s : strokes) s.Render(cr, 1, 0, 0);
        cairo_surface_flush(surface);
      },
      [&] {
        clear();
        for (const CStroke& s : strokes) s.RenderSegments(cr, 1, 0, 0);
        cairo_surface_flush(surface);
      });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_Ink_Repaint2000_smooth_vs_segments)->Unit(benchmark::kMillisecond);

// One drawing of 10,000 strokes: 500 in a block on the left, the rest on
// the right.
struct DragEditor {
  Gtk::Window window;
  CNotebook notebook;
  int device = 0;
  int ox = 0, oy = 0;  // the drawing's origin
  CBoundDrawing* drawing = nullptr;

  DragEditor() {
    std::vector<CStroke> strokes = Strokes(500, 40, 150, 380, 5);
    for (CStroke& s : Strokes(9500, 40, 330, 380, 6)) {
      for (float& x : s.xcoords) x += 200;
      strokes.push_back(std::move(s));
    }
    const std::string note = "Above\n![](ql:" + EncodeDrawingPayload(540, 400, strokes) + ")\nBelow\n";
    notebook.Initialise(QL_SOURCE_DIR, false);
    window.add(notebook);
    window.set_default_size(700, 600);
    window.show_all();
    auto buffer = notebook.SourceBuffer();
    buffer->begin_not_undoable_action();
    Gtk::TextIter start = buffer->begin();
    DeserializeNote(buffer, start, note);
    buffer->end_not_undoable_action();
    Settle();
    notebook.PenState().stroke_width = 2;
    notebook.PenState().device_modes.Set(&device, 3);
    drawing = CPenInput::DrawingAt(buffer->get_iter_at_offset(6));
    Settle();
    if (drawing) notebook.Pen().OriginOf(*drawing, ox, oy);
  }

  SPenEvent At(double x, double y) {  // in the drawing's coordinates
    int wx, wy;
    notebook.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, wx, wy);
    SPenEvent e;
    e.device = &device;
    e.axes = 6;
    e.x = ox + x - wx;
    e.y = oy + y - wy;
    e.button = 1;
    e.buttons = 1;
    return e;
  }
  // Motion to (x, y), then the frame it asks for, painted now.
  void Step(double x, double y) {
    SPenEvent e = At(x, y);
    e.button = 0;
    notebook.Pen().OnMotion(e, nullptr);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window.get_window()->gobj(), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
};

// Each iteration: 20 drag steps moving the 500 selected strokes, against
// 20 steps of a box dragged over strokes that are not selected. Both
// include the repaint the step causes.
void BM_Ink_DragStep_500of10000_vs_unselected(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  QuietStdout quiet;
  DragEditor e;
  if (!e.drawing) return state.SkipWithError("no drawing");
  CPenInput& pen = e.notebook.Pen();
  pen.SelectRegion(float(e.ox), float(e.ox + 180), float(e.oy), float(e.oy + 400));
  Settle();
  const int steps = 20;
  double ours = 0, base = 0;
  // Counts the frames painted, to show that every step's repaint is timed.
  long frames = 0;
  e.window.signal_draw().connect([&frames](const Cairo::RefPtr<Cairo::Context>&) {
    ++frames;
    return false;
  }, false);
  long timedFrames = 0;
  double press = 0;  // the press that lifts the selection out, for the record
  for (auto _ : state) {
    // The move: press inside the selection, drag, and let go where it
    // began, so the next round starts alike.
    auto pressed = Clock::now();
    pen.OnPress(e.At(75, 190), nullptr);
    Settle();
    auto a = Clock::now();
    press += std::chrono::duration<double>(a - pressed).count();
    const long before = frames;
    for (int k = 1; k <= steps; ++k) e.Step(75 + 3 * k, 190 + 2 * k);
    auto b = Clock::now();
    timedFrames += frames - before;
    e.notebook.PenState().pen_operation = 0;  // let go without an edit
    e.drawing->Model().Lift(false);
    Settle();
    // The baseline: a box dragged over the unselected strokes.
    pen.OnPress(e.At(300, 100), nullptr);
    Settle();
    auto c = Clock::now();
    for (int k = 1; k <= steps; ++k) e.Step(300 + 3 * k, 100 + 2 * k);
    auto d = Clock::now();
    e.notebook.PenState().pen_operation = 0;
    Settle();
    ours += std::chrono::duration<double>(b - a).count();
    base += std::chrono::duration<double>(d - c).count();
    pen.SelectRegion(float(e.ox), float(e.ox + 180), float(e.oy), float(e.oy + 400));
    Settle();
  }
  const double n = double(state.iterations()) * steps;
  state.counters["ours_ms_per_step"] = ours / n * 1e3;
  state.counters["baseline_ms_per_step"] = base / n * 1e3;
  state.counters["ratio"] = ours / base;
  state.counters["frames_per_step"] = double(timedFrames) / n;
  state.counters["press_ms"] = press / double(state.iterations()) * 1e3;
}
BENCHMARK(BM_Ink_DragStep_500of10000_vs_unselected)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
