// Pen input costs in a shown editor, each against a baseline timed in the
// same run; "ratio" is ours / baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "bench_support.h"
#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "editor/notebook.h"
#include "ink/drawing_payload.h"

namespace {

using bench::Clock;
using bench::Compare;
using bench::GtkReady;
using bench::QuietStdout;
using bench::Settle;
using bench::Strokes;

// An editor in a shown window holding `note`.
struct Editor {
  Gtk::Window window;
  CNotebook notebook;
  int device = 0;  // a device key for pen records

  explicit Editor(const std::string& note) {
    notebook.Initialise(QL_SOURCE_DIR, false);
    notebook.SetMargin(32);
    notebook.set_left_margin(32);
    window.add(notebook);
    window.set_default_size(600, 500);
    window.show_all();
    auto buffer = notebook.SourceBuffer();
    buffer->begin_not_undoable_action();
    Gtk::TextIter start = buffer->begin();
    DeserializeNote(buffer, start, note);
    buffer->end_not_undoable_action();
    buffer->place_cursor(buffer->begin());
    for (int i = 0; i < 4; ++i) {
      buffer->ensure_highlight(buffer->begin(), buffer->end());
      Settle();
    }
    notebook.PenState().stroke_width = 2;
    notebook.PenState().device_modes.Set(&device, 1);
  }

  SPenEvent At(double bx, double by) {
    int ox, oy;
    notebook.window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, ox, oy);
    SPenEvent e;
    e.device = &device;
    e.axes = 6;
    e.x = bx - ox;
    e.y = by - oy;
    e.button = 1;
    e.buttons = 1;
    e.pressure = 0.7;
    e.has_pressure = true;
    return e;
  }
};

std::string DrawingLink(int strokes, unsigned seed) {
  return "![](ql:" + EncodeDrawingPayload(400, 120, Strokes(strokes, 40, 400, 120, seed)) + ")";
}

// A note of text and 100 drawings, or the same text without them.
std::string NoteWithDrawings(bool drawings) {
  std::string note = "# Sketches\n\n";
  for (int i = 0; i < 100; ++i) {
    note += "Paragraph " + std::to_string(i) + " with some words to wrap around the drawings.\n\n";
    if (drawings) note += DrawingLink(20, unsigned(i + 1)) + "\n\n";
  }
  return note;
}

// Seconds per motion while drawing in an editor holding `note`, alone on
// screen: the point appended, the newest segment painted on the overlay
// (and, on X11, on the window) and the square around it invalidated. The
// frame that repaints the square afterwards paints whatever lies under the
// stroke, text or drawing, so it is left out: it measures the content, not
// the pen.
double MotionSeconds(const std::string& note) {
  Editor e(note);
  e.notebook.Pen().OnPress(e.At(200, 200), nullptr);
  const int n = 4000;
  auto begin = Clock::now();
  for (int k = 0; k < n; ++k) {
    // A circle, so the stroke stays in view and turns all the time.
    double a = k * 0.05;
    e.notebook.Pen().OnMotion(e.At(300 + 150 * std::cos(a), 250 + 150 * std::sin(a)), nullptr);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count() / n;
  e.notebook.PenState().pen_operation = 0;
  e.notebook.PenState().active_stroke.Reset();
  return seconds;
}

// A note with 100 drawings against the same text without them; the two
// editors take turns, one window on screen at a time.
void BM_Pen_Motion_100Drawings_vs_empty(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  std::string full = NoteWithDrawings(true), empty = NoteWithDrawings(false);
  double ours = 0, base = 0;
  int round = 0;
  for (auto _ : state) {
    if (round++ % 2) {
      ours += MotionSeconds(full);
      base += MotionSeconds(empty);
    } else {
      base += MotionSeconds(empty);
      ours += MotionSeconds(full);
    }
  }
  state.counters["ours_us"] = ours / double(state.iterations()) * 1e6;
  state.counters["baseline_us"] = base / double(state.iterations()) * 1e6;
  state.counters["ratio"] = ours / base;
}
BENCHMARK(BM_Pen_Motion_100Drawings_vs_empty)->Unit(benchmark::kMillisecond)->Iterations(12);

// Committing a 60-point stroke drawn over a drawing of 10,000 strokes
// against one of 10: the stroke joins the drawing under it.
void BM_Pen_Commit_into10000_vs_10_strokes(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  Editor large("Text\n\n" + DrawingLink(10000, 5) + "\n\nEnd\n"), small("Text\n\n" + DrawingLink(10, 5) + "\n\nEnd\n");
  std::mt19937 rng(21);
  std::vector<CStroke> news;
  for (int k = 0; k < 64; ++k) news.push_back(bench::Walk(rng, 60, 300, 20, 80));
  QuietStdout quiet;
  size_t k = 0;
  auto commit = [&k, &news](Editor& e) {
    CBoundDrawing* d = CPenInput::DrawingAt(e.notebook.SourceBuffer()->get_iter_at_offset(6));
    int ox, oy;
    e.notebook.Pen().OriginOf(*d, ox, oy);
    CStroke s = news[k % news.size()];
    for (size_t j = 0; j < s.xcoords.size(); ++j) {
      s.xcoords[j] += float(ox) + 40;
      s.ycoords[j] += float(oy);
    }
    e.notebook.PenState().active_stroke = s;
    e.notebook.Pen().CommitStroke();
  };
  for (Editor* e : {&large, &small}) {
    commit(*e);  // decodes the drawing and builds its picture once
    Settle();
  }
  Compare(
      state, [&] { commit(large); }, [&] {
        commit(small);
        ++k;
      });
  CBoundDrawing* d = CPenInput::DrawingAt(large.notebook.SourceBuffer()->get_iter_at_offset(6));
  if (!d || d->Model().Strokes().size() < 10001) state.SkipWithError("the stroke did not join the drawing");
}
BENCHMARK(BM_Pen_Commit_into10000_vs_10_strokes)->Unit(benchmark::kMicrosecond);

// From a real motion event's arrival at the view to the end of the overlay
// paint it causes, over a 2,000-point stroke: median and 99th percentile.
// The handler paints the newest segment straight onto the window; the
// frames that follow paint the same pixels from the overlay's surface.
void BM_Pen_PointerToInk_2000Points(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  Editor editor(NoteWithDrawings(true));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  editor.notebook.PenState().device_modes.Set(pointer, 1);
  GdkWindow* text = editor.notebook.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj();
  auto send = [&](GdkEventType type, double x, double y) {
    GdkEvent* e = bench::PointerEvent(type, text, pointer, x, y);
    gtk_main_do_event(e);
    gdk_event_free(e);
  };
  std::vector<double> latencies;
  size_t points = 0;
  for (auto _ : state) {
    latencies.clear();
    send(GDK_BUTTON_PRESS, 300, 250);
    for (int i = 1; i <= 2000; ++i) {
      double a = i * 0.02;
      auto arrival = Clock::now();
      send(GDK_MOTION_NOTIFY, 300 + 150 * std::cos(a) + i * 0.01, 250 + 150 * std::sin(a));
      // The segment is painted on the window by the handler; flushed, it
      // is on its way to the screen.
      gdk_display_flush(gdk_display_get_default());
      latencies.push_back(std::chrono::duration<double>(Clock::now() - arrival).count());
      // Frames come as they would between a pen's events (about 200 a second).
      while (Clock::now() - arrival < std::chrono::microseconds(5000)) g_main_context_iteration(nullptr, FALSE);
    }
    points = editor.notebook.PenState().active_stroke.xcoords.size();
    QuietStdout quiet;
    send(GDK_BUTTON_RELEASE, 300, 250);
  }
  if (points < 1000) return state.SkipWithError("motions did not reach the pen");
  std::sort(latencies.begin(), latencies.end());
  state.counters["points"] = double(points);
  state.counters["p50_ms"] = latencies[latencies.size() / 2] * 1e3;
  state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100] * 1e3;
}
BENCHMARK(BM_Pen_PointerToInk_2000Points)->Unit(benchmark::kMillisecond)->Iterations(1);

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Dispatches events as the toolkit does, adding up the CPU time that the
// handling of motion events takes.
void TimedDispatch(GdkEvent* event, gpointer seconds) {
  if (event->type != GDK_MOTION_NOTIFY) return gtk_main_do_event(event);
  const double begin = ThreadCpuSeconds();
  gtk_main_do_event(event);
  *static_cast<double*>(seconds) += ThreadCpuSeconds() - begin;
}

// The toolkit's own dispatch, as gtk_init sets it.
void Dispatch(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

struct SStrokeCpu {
  double handlers = 0;  // handling the motion events
  double thread = 0;    // everything, the frames drawn meanwhile too
  size_t points = 0;    // the stroke's length before thinning
};

// A 2-second stroke arriving through the toolkit's event queue at `rate`
// motion events a second, as a tablet's events do; the release and the
// commit after it are left out.
SStrokeCpu StrokeCpuSeconds(int rate) {
  SStrokeCpu result;
  Editor editor(NoteWithDrawings(true));
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  editor.notebook.PenState().device_modes.Set(pointer, 1);
  GdkWindow* text = editor.notebook.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj();
  auto put = [&](GdkEventType type, double x, double y) {
    GdkEvent* e = bench::PointerEvent(type, text, pointer, x, y);
    gdk_display_put_event(display, e);
    gdk_event_free(e);
  };
  put(GDK_BUTTON_PRESS, 300, 250);
  Settle();
  const int events = 2 * rate;
  gdk_event_handler_set(TimedDispatch, &result.handlers, nullptr);
  const double begin = ThreadCpuSeconds();
  auto start = Clock::now();
  for (int i = 1; i <= events; ++i) {
    // Two turns of a circle of radius 150 in two seconds, whatever the rate.
    double a = 2 * 3.14159265 * 2 * i / events;
    put(GDK_MOTION_NOTIFY, 300 + 150 * std::cos(a), 250 + 150 * std::sin(a));
    Settle();
    auto next = start + std::chrono::microseconds(int64_t(1e6 * i / rate));
    while (Clock::now() < next) {
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  Settle();
  result.thread = ThreadCpuSeconds() - begin;
  gdk_event_handler_set(Dispatch, nullptr, nullptr);
  result.points = editor.notebook.PenState().active_stroke.xcoords.size();
  QuietStdout quiet;
  put(GDK_BUTTON_RELEASE, 300, 250);
  Settle();
  return result;
}

// The pen handlers' CPU time for a 2-second stroke at 1,000 events a
// second, every one delivered, against the same stroke at 60 a second.
// "share_of_core" is the handlers' time at 1,000 a second over the 2 s;
// the "thread" counters add the frames drawn meanwhile.
void BM_Pen_StrokeCpu_1000_vs_60_events_per_second(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no display");
  SStrokeCpu ours, base;
  for (auto _ : state) {
    SStrokeCpu fast = StrokeCpuSeconds(1000), slow = StrokeCpuSeconds(60);
    ours.handlers += fast.handlers;
    ours.thread += fast.thread;
    ours.points = fast.points;
    base.handlers += slow.handlers;
    base.thread += slow.thread;
    base.points = slow.points;
  }
  const double n = double(state.iterations());
  if (ours.points < 1900) return state.SkipWithError("motions did not reach the pen");
  state.counters["points"] = double(ours.points);
  state.counters["baseline_points"] = double(base.points);
  state.counters["ours_cpu_s"] = ours.handlers / n;
  state.counters["baseline_cpu_s"] = base.handlers / n;
  state.counters["ratio"] = ours.handlers / base.handlers;
  state.counters["share_of_core"] = ours.handlers / n / 2.0;
  state.counters["ours_thread_cpu_s"] = ours.thread / n;
  state.counters["baseline_thread_cpu_s"] = base.thread / n;
}
BENCHMARK(BM_Pen_StrokeCpu_1000_vs_60_events_per_second)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
