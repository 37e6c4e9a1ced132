// Live ink on Wayland: the window's buffer belongs to the compositor
// between frames, so a new segment reaches the screen with the next frame
// the toolkit commits. From each motion's arrival to the end of the frame
// that carries it, over a 2,000-point stroke at a pen's 200 events a
// second; the baseline is the frame interval of the same run. Run under a
// Wayland compositor with GDK_BACKEND=wayland (on X11 it skips; there
// BM_Pen_PointerToInk_2000Points measures the direct paint).
#include <gdk/gdkwayland.h>

#include <algorithm>

#include "bench_support.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "editor/notebook.h"

namespace {

using bench::Clock;

void BM_Pen_FrameToInk_Wayland_2000Points(benchmark::State& state) {
  if (!bench::GtkReady()) return state.SkipWithError("no display");
  if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
    return state.SkipWithError("not on Wayland: run under a compositor with GDK_BACKEND=wayland");
  Gtk::Window window;
  CNotebook notebook;
  notebook.Initialise(QL_SOURCE_DIR, false);
  notebook.SetMargin(32);
  window.add(notebook);
  window.set_default_size(700, 600);
  window.show_all();
  std::string note = "# Sketches\n\n";
  for (int i = 0; i < 60; ++i) note += "Paragraph " + std::to_string(i) + " with words under the ink.\n\n";
  Gtk::TextIter start = notebook.SourceBuffer()->begin();
  DeserializeNote(notebook.SourceBuffer(), start, note);
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  notebook.PenState().stroke_width = 2;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  notebook.PenState().device_modes.Set(pointer, 1);
  GdkWindow* text = notebook.get_window(Gtk::TEXT_WINDOW_TEXT)->gobj();
  GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());

  // Every frame's end, after the toolkit has committed it.
  std::vector<Clock::time_point> frames;
  gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                      static_cast<std::vector<Clock::time_point>*>(data)->push_back(Clock::now());
                                    }),
                                    &frames);
  auto send = [&](GdkEventType type, double x, double y) {
    GdkEvent* e = bench::PointerEvent(type, text, pointer, x, y);
    gtk_main_do_event(e);
    gdk_event_free(e);
  };

  std::vector<double> delays, intervals;
  size_t points = 0;
  for (auto _ : state) {
    delays.clear();
    send(GDK_BUTTON_PRESS, 300, 250);
    std::vector<Clock::time_point> arrivals;
    size_t first_frame = frames.size();
    for (int i = 1; i <= 2000; ++i) {
      double a = i * 0.02;
      Clock::time_point arrival = Clock::now();
      arrivals.push_back(arrival);
      send(GDK_MOTION_NOTIFY, 300 + 150 * std::cos(a) + i * 0.01, 250 + 150 * std::sin(a));
      while (Clock::now() - arrival < std::chrono::microseconds(5000)) g_main_context_iteration(nullptr, FALSE);
    }
    // The last motions' frame.
    auto until = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < until) g_main_context_iteration(nullptr, FALSE);
    // Each motion is on screen with the first frame that ends after it.
    size_t f = first_frame;
    for (const auto& arrival : arrivals) {
      while (f < frames.size() && frames[f] < arrival) ++f;
      if (f < frames.size()) delays.push_back(std::chrono::duration<double>(frames[f] - arrival).count());
    }
    for (size_t k = first_frame + 1; k < frames.size(); ++k)
      intervals.push_back(std::chrono::duration<double>(frames[k] - frames[k - 1]).count());
    points = notebook.PenState().active_stroke.xcoords.size();
    send(GDK_BUTTON_RELEASE, 300, 250);
  }
  g_signal_handler_disconnect(clock, handler);
  if (points < 1000 || delays.empty() || intervals.empty())
    return state.SkipWithError("motions or frames did not come");
  std::sort(delays.begin(), delays.end());
  std::sort(intervals.begin(), intervals.end());
  double interval = intervals[intervals.size() / 2];
  state.counters["points"] = double(points);
  state.counters["frames"] = double(intervals.size() + 1);
  state.counters["p50_ms"] = delays[delays.size() / 2] * 1e3;
  state.counters["p99_ms"] = delays[delays.size() * 99 / 100] * 1e3;
  state.counters["frame_interval_ms"] = interval * 1e3;
  state.counters["ratio"] = delays[delays.size() / 2] / interval;
}
BENCHMARK(BM_Pen_FrameToInk_Wayland_2000Points)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
