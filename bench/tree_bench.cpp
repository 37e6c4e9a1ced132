// The sidebar with large folders: filling a level of 100, 1,000 and 10,000
// notes (at start-up and when a folder first expands), and creating,
// renaming and deleting one note in a folder of 10,000, each in a shown
// tree view until the view has caught up. Growth is read off the ratio of
// one size to the size ten times smaller ("x_tenth"), measured in the
// same run.
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <sys/stat.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "tree/navigation_view.h"

namespace {

void RunUntilIdle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Wall-clock and processor seconds: the machine is shared, and the
// processor time of this process is what other programs disturb least.
struct STimes {
  double wall = 0, cpu = 0;
};

double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class CStopwatch {
public:
  CStopwatch() : wall(bench::Clock::now()), cpu(CpuNow()) {}
  void AddTo(STimes& times) const {
    times.wall += std::chrono::duration<double>(bench::Clock::now() - wall).count();
    times.cpu += CpuNow() - cpu;
  }

private:
  bench::Clock::time_point wall;
  double cpu;
};

void WriteNote(const std::string& path, int i) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fprintf(file, "# Note %d\n\nA few lines.\n", i);
  std::fclose(file);
}

// A notes base per size: `count` notes at its top level and as many in its
// folder "big", names in no particular order.
std::string Base(int count) {
  static std::map<int, std::string> made;
  std::string& base = made[count];
  if (!base.empty()) return base;
  base = bench::Scratch(("base" + std::to_string(count)).c_str());
  mkdir(base.c_str(), 0755);
  mkdir((base + "/big").c_str(), 0755);
  for (int i = 0; i < count; ++i) {
    // Scrambled, so that neither the directory nor the names come sorted.
    const std::string name = "note " + std::to_string((i * 7919) % count) + ".md";
    WriteNote(base + "/" + name, i);
    WriteNote(base + "/big/" + name, i);
  }
  return base;
}

// A sidebar in a shown window, as the main window has it.
struct Sidebar {
  Gtk::Window window;
  Gtk::ScrolledWindow scrolled;
  Gtk::TreeView view;
  CNavigationView nav;

  explicit Sidebar(const std::string& base) {
    window.set_default_size(300, 700);
    scrolled.add(view);
    window.add(scrolled);
    window.show_all();
    RunUntilIdle();
    nav.SetBasePath(base);
  }
  ~Sidebar() { scrolled.remove(); }

  Gtk::TreeModel::iterator Find(const Gtk::TreeNodeChildren& rows, const std::string& path) {
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if (nav.RowPath(it) == path) return it;
    return Gtk::TreeModel::iterator();
  }
};

std::map<std::string, std::map<int, STimes>> measured;  // by what, by size

void Report(benchmark::State& state, const std::string& what, const STimes& total) {
  const int count = int(state.range(0));
  const double n = double(state.iterations());
  const STimes each = {total.wall / n, total.cpu / n};
  measured[what][count] = each;
  state.counters["ms"] = each.wall * 1e3;
  state.counters["cpu_ms"] = each.cpu * 1e3;
  auto tenth = measured[what].find(count / 10);
  if (tenth != measured[what].end() && tenth->second.wall > 0) {
    state.counters["x_tenth"] = each.wall / tenth->second.wall;
    state.counters["cpu_x_tenth"] = each.cpu / tenth->second.cpu;
  }
}

// Start-up: the top level read, the rows in the view and laid out.
void BM_FillTopLevel(benchmark::State& state) {
  if (!bench::GtkReady()) return state.SkipWithError("no display");
  const std::string base = Base(int(state.range(0)));
  STimes total;
  for (auto _ : state) {
    Sidebar sidebar(base);
    CStopwatch watch;
    sidebar.nav.Attach(nullptr, &sidebar.view);
    RunUntilIdle();
    watch.AddTo(total);
  }
  Report(state, "top", total);
}

// A folder expanded for the first time: read, filled and laid out.
void BM_ExpandFolder(benchmark::State& state) {
  if (!bench::GtkReady()) return state.SkipWithError("no display");
  const std::string base = Base(int(state.range(0)));
  STimes total;
  for (auto _ : state) {
    // Stored as collapsed, so that the folder is read when it expands and
    // not already at start-up.
    Gio::File::create_for_path(base + "/big")->set_attribute_string("xattr::qlexpand", "", Gio::FILE_QUERY_INFO_NONE);
    Sidebar sidebar(base);
    sidebar.nav.Attach(nullptr, &sidebar.view);
    RunUntilIdle();
    auto big = sidebar.Find(sidebar.nav.Store()->children(), "/big");
    if ((*big)[sidebar.nav.Columns().type] != ROW_FOLDER_UNLOADED) return state.SkipWithError("folder read already");
    CStopwatch watch;
    sidebar.view.expand_row(sidebar.nav.Store()->get_path(big), false);
    RunUntilIdle();
    watch.AddTo(total);
  }
  Report(state, "expand", total);
}

// One note made, renamed and deleted in the expanded folder, the way the
// user does it: by editing the "+" row and a name, and the delete item.
void BM_OneNoteInFolder(benchmark::State& state) {
  if (!bench::GtkReady()) return state.SkipWithError("no display");
  const std::string base = Base(int(state.range(0)));
  Sidebar sidebar(base);
  sidebar.nav.Attach(nullptr, &sidebar.view);
  RunUntilIdle();
  auto store = sidebar.nav.Store();
  auto big = sidebar.Find(store->children(), "/big");
  sidebar.view.expand_row(store->get_path(big), false);
  RunUntilIdle();
  STimes create, rename, remove;
  int n = 0;
  for (auto _ : state) {
    const std::string name = "made " + std::to_string(n++);
    big = sidebar.Find(store->children(), "/big");
    const auto rows = big->children();
    const Glib::ustring plus = store->get_path(--rows.end()).to_string();
    CStopwatch creating;
    sidebar.nav.OnNameEdited(plus, name);
    RunUntilIdle();
    creating.AddTo(create);

    Glib::ustring made = store->get_path(sidebar.Find(big->children(), "/big/" + name + ".md")).to_string();
    CStopwatch renaming;
    sidebar.nav.OnNameEdited(made, "renamed " + name);
    RunUntilIdle();
    renaming.AddTo(rename);

    auto renamed = sidebar.Find(big->children(), "/big/renamed " + name + ".md");
    CStopwatch deleting;
    sidebar.nav.DeleteRow(renamed, true);
    RunUntilIdle();
    deleting.AddTo(remove);
  }
  const double count = double(state.iterations());
  for (const auto& op : {std::make_pair("create", create), std::make_pair("rename", rename),
                         std::make_pair("delete", remove)}) {
    state.counters[std::string(op.first) + "_ms"] = op.second.wall / count * 1e3;
    state.counters[std::string(op.first) + "_cpu_ms"] = op.second.cpu / count * 1e3;
  }
}

}  // namespace

BENCHMARK(BM_FillTopLevel)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExpandFolder)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OneNoteInFolder)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
