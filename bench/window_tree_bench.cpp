// The main window with a large notes base: how long after the window is
// mapped the sidebar holds the notes base, and when everything has
// settled, for 10,000 notes in one folder and in 1,000 folders against a
// base of 10 notes in the same run.
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "bench_support.h"

namespace {

double Ms(bench::Clock::time_point from, bench::Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void Write(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// A resource tree (QL_DEVEL) with its configuration, and a notes base of
// `folders` folders of `notes` notes each, or `notes` at the top.
std::string Setup(const std::string& name, int folders, int notes) {
  const std::string root = bench::Scratch(name.c_str());
  const std::string base = root + "/base";
  mkdir(root.c_str(), 0755);
  mkdir((root + "/notesbase").c_str(), 0755);
  mkdir(base.c_str(), 0755);
  symlink(QL_SOURCE_DIR "/data", (root + "/data").c_str());
  symlink(QL_SOURCE_DIR "/sourceview", (root + "/sourceview").c_str());
  const std::string text = "# A note\n\nA few lines of text.\n- one\n- two\n";
  Write(base + "/first.md", text);
  for (int f = 0; f < std::max(folders, 1); ++f) {
    const std::string dir = folders ? base + "/folder " + std::to_string(f) : base;
    if (folders) mkdir(dir.c_str(), 0755);
    for (int i = 0; i < notes; ++i) Write(dir + "/note " + std::to_string(i) + ".md", text);
  }
  Write(root + "/notesbase/config.json",
        "{\"base_path\": \"" + base + "\", \"active_document\": \"/first.md\", \"colors\": []}");
  return root;
}

struct STimes {
  double shown = 0, sidebar = 0, settled = 0;
};

STimes Start(const std::string& root) {
  static auto application = Gtk::Application::create("org.quillon.WindowBench", Gio::APPLICATION_NON_UNIQUE);
  setenv("QL_DEVEL", root.c_str(), 1);
  bench::Clock::time_point start = bench::Clock::now(), mapped{}, filled{};
  STimes times;
  {
    auto window = std::make_unique<CMainWindow>(application);
    window->signal_map_event().connect(
        [&](GdkEventAny*) {
          mapped = bench::Clock::now();
          return false;
        },
        false);
    while (mapped == bench::Clock::time_point() || window->FirstOpenPending()) {
      g_main_context_iteration(nullptr, TRUE);
      if (mapped != bench::Clock::time_point() && filled == bench::Clock::time_point() &&
          !window->FirstOpenPending())
        filled = bench::Clock::now();
    }
    if (filled == bench::Clock::time_point()) filled = bench::Clock::now();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    times = {Ms(start, mapped), Ms(mapped, filled), Ms(mapped, bench::Clock::now())};
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return times;
}

std::map<std::string, STimes> measured;

void Window(benchmark::State& state, const std::string& name, int folders, int notes) {
  if (!bench::GtkReady()) return state.SkipWithError("no display");
  const std::string root = Setup(name, folders, notes);
  Start(root);  // warm: disk cache, languages
  STimes total;
  for (auto _ : state) {
    STimes t = Start(root);
    total.shown += t.shown;
    total.sidebar += t.sidebar;
    total.settled += t.settled;
  }
  const double n = double(state.iterations());
  STimes each = {total.shown / n, total.sidebar / n, total.settled / n};
  measured[name] = each;
  state.counters["shown_ms"] = each.shown;
  state.counters["sidebar_after_shown_ms"] = each.sidebar;
  state.counters["settled_after_shown_ms"] = each.settled;
  if (measured.count("small") && name != "small") state.counters["shown_x_10_notes"] = each.shown / measured["small"].shown;
}

void BM_Window10Notes(benchmark::State& state) { Window(state, "small", 0, 10); }
void BM_Window10000NotesOneFolder(benchmark::State& state) { Window(state, "flat", 0, 10000); }
void BM_Window10000NotesIn1000Folders(benchmark::State& state) { Window(state, "folders", 1000, 10); }

}  // namespace

BENCHMARK(BM_Window10Notes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Window10000NotesOneFolder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Window10000NotesIn1000Folders)->Unit(benchmark::kMillisecond)->Iterations(5);
