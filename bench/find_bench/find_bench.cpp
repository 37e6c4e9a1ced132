// Finding notes in the real window over a large base, against baselines
// timed in the same run:
//   find-bench BASE [ROUNDS]
// BASE is a notes base made by make-notes-corpus. Prints, for
// scripts/bench-find:
// - the longest main-loop stall while the window's index is first built,
//   against the same window starting with the index already built;
// - search view latency: from the last keystroke of a query typed letter
//   by letter to its results drawn in the list, against the index's own
//   answer to the same query;
// - resident memory of the window with the index loaded and used, against
//   a window whose index cannot open (each in a process of its own).

#include <glib.h>
#include <gtkmm.h>
#include <gtksourceviewmm.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "index/fuzzy_match.h"
#include "loop_meter.h"

extern char** environ;

namespace {

using namespace loop_meter;

// The figures; the window's own lines on standard output go elsewhere.
FILE* report = stdout;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

void SpinFor(double ms) { Spin([] { return false; }, ms / 1000); }

// A resource tree (QL_DEVEL) whose configuration names the base.
std::string Devel(const std::string& base) {
  gchar* made = g_dir_make_tmp("find-bench-XXXXXX", nullptr);
  const std::string root = made;
  g_free(made);
  mkdir((root + "/notesbase").c_str(), 0755);
  symlink(QL_SOURCE_DIR "/data", (root + "/data").c_str());
  symlink(QL_SOURCE_DIR "/sourceview", (root + "/sourceview").c_str());
  std::ofstream(root + "/notesbase/config.json")
      << "{\"base_path\": \"" << base << "\", \"active_document\": \"\", \"use_headerbar\": true, \"colors\": []}";
  setenv("QL_DEVEL", root.c_str(), 1);
  return root;
}

Glib::RefPtr<Gtk::Application> Application() {
  static auto application = Gtk::Application::create("org.quillon.FindBench", Gio::APPLICATION_NON_UNIQUE);
  return application;
}

std::unique_ptr<CMainWindow> Window() {
  auto window = std::make_unique<CMainWindow>(Application());
  Spin([&] { return !window->FirstOpenPending(); }, 120);
  return window;
}

// The stall meter runs from the sidebar's fill, when the index starts,
// until the index is ready; the same span is measured again with the
// index already built.
void Stall() {
  double build = 0, longest = 0;
  {
    auto window = Window();
    SStallMeter meter;
    const auto start = Clock::now();
    Spin([&] { return window->Finder().Index().Ready(); }, 3600);
    build = Ms(start);
    longest = meter.longest;
  }
  double warm = 0, warmLongest = 0;
  {
    auto window = Window();
    SStallMeter meter;
    const auto start = Clock::now();
    Spin([&] { return window->Finder().Index().Ready(); }, 3600);
    warm = Ms(start);
    // As long as the first build took, so both spans see as much.
    SpinFor(std::max(0.0, build - warm));
    warmLongest = meter.longest;
  }
  std::fprintf(report, "first build in the window: %.1f s; longest main-loop stall meanwhile %.1f ms; "
              "with the index built before (%.2f s to check it): %.1f ms; ratio %.2f\n",
              build / 1000, longest, warm / 1000, warmLongest, longest / std::max(warmLongest, 0.001));
}

void Latency(int rounds) {
  auto window = Window();
  Spin([&] { return window->Finder().Index().Ready(); }, 3600);
  CNoteFinder& finder = window->Finder();
  CSearchView& view = finder.SearchView();
  finder.ShowSearch();
  SpinFor(300);
  const char* queries[] = {"quokkafjord", "meeting notes", "café", "Zürich budget", "日本語", "zq4242x",
                           "theorem proof", "straße", "数据库", "deadline release", "garden", "the"};
  std::vector<double> shown, arrived, answered;
  for (int r = 0; r < rounds; ++r) {
    for (const char* words : queries) {
      const std::string all = words;
      view.Entry().set_text("");
      SpinFor(100);
      // Letter by letter at a fast typist's pace; the last one is timed.
      Clock::time_point last;
      for (const char* p = all.c_str(); *p; p = g_utf8_next_char(p)) {
        last = Clock::now();
        view.Entry().set_text(std::string(all.c_str(), size_t(g_utf8_next_char(p) - all.c_str())));
        if (*g_utf8_next_char(p)) SpinFor(60);
      }
      bool drawn = false;
      sigc::connection draw;
      Spin([&] { return view.Results().query == all; }, 60);
      arrived.push_back(Ms(last));
      draw = view.List().signal_draw().connect(
          [&](const Cairo::RefPtr<Cairo::Context>&) {
            drawn = true;
            return false;
          },
          true);
      Spin([&] { return drawn; }, 5);
      draw.disconnect();
      shown.push_back(Ms(last));

      // The index alone, for the same words.
      bool done = false;
      const auto start = Clock::now();
      finder.Index().Search(all, CSearchView::kFirstNotes, [&](SSearchResults) { done = true; });
      Spin([&] { return done; }, 60);
      answered.push_back(Ms(start));
    }
  }
  std::fprintf(report,
               "search view, last keystroke to the list drawn (%zu queries): p50 %.1f ms, p95 %.1f ms, max %.1f ms "
               "(the answer in the view: p95 %.1f ms); the index's answer alone, asked again: p50 %.1f ms, p95 %.1f "
               "ms; ratio of p95 %.2f\n",
               shown.size(), Percentile(shown, 0.5), Percentile(shown, 0.95), Percentile(shown, 1.0),
               Percentile(arrived, 0.95), Percentile(answered, 0.5), Percentile(answered, 0.95),
               Percentile(shown, 0.95) / std::max(Percentile(answered, 0.95), 0.001));
}

// The quick switcher: from a keystroke to the list drawn, over every note
// path, against ranking the paths alone.
void Switcher(int rounds) {
  auto window = Window();
  Spin([&] { return window->Finder().Index().Ready(); }, 3600);
  CNoteFinder& finder = window->Finder();
  CQuickSwitcher& switcher = finder.Switcher();
  std::vector<std::string> paths;
  bool got = false;
  finder.Index().NotePaths([&](std::vector<std::string> all) {
    paths = std::move(all);
    got = true;
  });
  Spin([&] { return got; }, 60);
  const char* typed[] = {"plans", "cafe 0042", "jour", "area 3 topic", "rsrch", "über 99", "ideas 01234"};
  std::vector<double> shown, ranked;
  for (int r = 0; r < rounds; ++r) {
    finder.ShowSwitcher();
    Spin([&] { return switcher.ShownPaths().size() >= 20; }, 10);
    SpinFor(200);
    for (const char* words : typed) {
      const std::string all = words;
      for (size_t n = 1; n <= all.size(); ++n) {
        bool drawn = false;
        auto draw = switcher.List().signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>&) {
              drawn = true;
              return false;
            },
            true);
        const auto start = Clock::now();
        switcher.Entry().set_text(all.substr(0, n));
        Spin([&] { return drawn; }, 5);
        draw.disconnect();
        shown.push_back(Ms(start));
        const auto alone = Clock::now();
        RankPaths(all.substr(0, n), paths, CQuickSwitcher::kRowsShown);
        ranked.push_back(Ms(alone));
      }
    }
    switcher.popdown();
    SpinFor(300);
  }
  std::fprintf(report,
               "quick switcher over %zu notes, keystroke to the list drawn (%zu keystrokes): p50 %.1f ms, p95 %.1f ms, "
               "max %.1f ms; ranking the paths alone: p50 %.1f ms, p95 %.1f ms\n",
               paths.size(), shown.size(), Percentile(shown, 0.5), Percentile(shown, 0.95), Percentile(shown, 1.0),
               Percentile(ranked, 0.5), Percentile(ranked, 0.95));
}

// One window, settled, then used as a person would; prints its resident kB.
void Memory() {
  auto window = Window();
  Spin([&] { return window->Finder().Index().Ready(); }, 120);
  SpinFor(1000);
  CNoteFinder& finder = window->Finder();
  finder.ShowSearch();
  for (const char* query : {"quokkafjord", "café", "meeting", "日本", "e"}) {
    finder.SearchView().Entry().set_text(query);
    Spin([&] { return finder.SearchView().Results().query == query; }, 10);
  }
  finder.ShowSwitcher();
  SpinFor(1000);
  std::fprintf(report, "%ld\n", ResidentKb());
  std::fflush(report);
}

long MemoryOf(const std::string& base, const std::string& cache) {
  const std::string out = std::string(g_get_tmp_dir()) + "/find-bench-memory";
  std::vector<std::string> args{"/proc/self/exe", "--memory", base, cache, out};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return 0;
  waitpid(pid, nullptr, 0);
  std::ifstream result(out);
  long kb = 0;
  result >> kb;
  std::remove(out.c_str());
  return kb;
}

// Standard output goes to /dev/null; the figures to what it was.
void Quiet() {
  std::fflush(stdout);
  report = fdopen(dup(1), "w");
  if (!std::freopen("/dev/null", "w", stdout)) std::exit(2);
  if (!getenv("KEEP_STDERR") && !std::freopen("/dev/null", "w", stderr)) std::exit(2);
}

}  // namespace

int main(int argc, char* argv[]) {
  Gsv::init();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  Application()->register_application();
  if (argc >= 5 && std::string(argv[1]) == "--memory") {
    setenv("XDG_CACHE_HOME", argv[3], 1);
    Devel(argv[2]);
    Quiet();
    report = std::fopen(argv[4], "w");
    Memory();
    std::_Exit(0);
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BASE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string base = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  gchar* made = g_dir_make_tmp("find-bench-cache-XXXXXX", nullptr);
  const std::string cache = made;
  g_free(made);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const std::string root = Devel(base);
  Quiet();

  // QL_BENCH_PARTS selects parts: stall latency switcher memory (all by default).
  const std::string parts = std::string(" ") + (getenv("QL_BENCH_PARTS") ? getenv("QL_BENCH_PARTS") : "stall latency switcher memory") + " ";
  auto wanted = [&parts](const char* part) { return parts.find(std::string(" ") + part + " ") != std::string::npos; };
  if (wanted("stall")) Stall();
  std::fflush(report);
  if (wanted("latency")) Latency(rounds);
  std::fflush(report);
  if (wanted("switcher")) Switcher(rounds);
  std::fflush(report);
  if (wanted("memory")) {
    // A cache folder that cannot be made: the index never opens.
    const std::string none = cache + "/not-a-folder";
    std::ofstream(none) << "";
    const long without = MemoryOf(base, none);
    const long with = MemoryOf(base, cache);
    std::fprintf(report,
                 "resident memory of the window after searching and the switcher: %.1f MB with the index, %.1f MB "
                 "with no index; %.1f MB more\n",
                 double(with) / 1024, double(without) / 1024, double(with - without) / 1024);
  }
  std::fflush(report);
  const std::string rm = "rm -rf '" + cache + "' '" + root + "'";
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
