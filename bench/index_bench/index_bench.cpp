// The index on a large base, against baselines timed in the same run:
//   index-bench QUILLON BASE [ROUNDS]
// BASE is a notes base made by make-notes-corpus (it holds the rare word
// "quokkafjord"). Prints, for scripts/bench-index:
// - the first build of the index: notes per second, against reading every
//   note once, and the longest stall of the main loop while it runs;
// - `quillon --search` for a rare word, warm, against `rg -i -F -l`;
// - query latency as a search view asks (typed word by word, letter by
//   letter), from the call to the answer on the main loop;
// - resident memory with the index loaded against without.

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "index/index_updater.h"
#include "index/note_index.h"
#include "index/note_scanner.h"
#include "loop_meter.h"

extern char** environ;

namespace {

using namespace loop_meter;

// Notes a search view asks lines for at once: more than a window shows.
const size_t kPage = 100;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs a program with its output thrown away; returns the wall time. The
// output goes to a file: ripgrep stops at its first match when it sees
// its output is /dev/null.
double Run(const std::vector<std::string>& args, int* status = nullptr) {
  static const std::string sink = std::string(g_get_tmp_dir()) + "/index-bench-output";
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    std::exit(2);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  const double took = Seconds(start);
  posix_spawn_file_actions_destroy(&actions);
  if (status) *status = WEXITSTATUS(wstatus);
  return took;
}

void FirstBuild(const std::string& base, const std::string& cache) {
  // Baseline: every note read once, as any program that looks at them must.
  const auto notes = CNoteScanner(base).Scan();
  auto start = Clock::now();
  std::string text;
  SNoteStamp stamp;
  size_t bytes = 0;
  for (const auto& note : notes) {
    CIndexUpdater::ReadNote(base + note.first, text, stamp);
    bytes += text.size();
  }
  const double read = Seconds(start);

  // The machine's own stalls: the loop turning with nothing to do.
  double idle;
  {
    SStallMeter quiet;
    Spin([]() { return false; }, 3);
    idle = quiet.longest;
  }

  CNoteIndex index(base, cache);
  SStallMeter meter;
  start = Clock::now();
  index.Start();
  Spin([&]() { return index.Ready(); }, 3600);
  const double build = Seconds(start);
  std::printf("first build: %zu notes (%.1f MB) in %.2f s = %.0f notes/s; reading them all: %.3f s; ratio %.1f\n",
              notes.size(), double(bytes) / 1e6, build, double(notes.size()) / build, read, build / read);
  std::printf("longest main-loop stall during the build: %.1f ms; with nothing running: %.1f ms\n",
              meter.longest, idle);
}

void CommandLine(const std::string& quillon, const std::string& base, int rounds) {
  int status = 0;
  Run({quillon, "--search", "--base", base, "quokkafjord"}, &status);  // warm both
  if (status != 0) {
    std::fprintf(stderr, "quillon --search found nothing (status %d)\n", status);
    std::exit(2);
  }
  Run({"rg", "-i", "-F", "-l", "quokkafjord", base});
  std::vector<double> ours, theirs, ratios;
  for (int r = 0; r < rounds; ++r) {
    double a, b;
    if (r % 2) {
      a = Run({quillon, "--search", "--base", base, "quokkafjord"});
      b = Run({"rg", "-i", "-F", "-l", "quokkafjord", base});
    } else {
      b = Run({"rg", "-i", "-F", "-l", "quokkafjord", base});
      a = Run({quillon, "--search", "--base", base, "quokkafjord"});
    }
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(a / b);
  }
  std::printf("quillon --search (rare word, warm): median %.1f ms; rg -i -F -l: median %.1f ms; ratio %.2f "
              "(pairs %.2f to %.2f, %d rounds)\n",
              Median(ours) * 1000, Median(theirs) * 1000, Median(ours) / Median(theirs),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              rounds);
}

void Latency(const std::string& base, const std::string& cache, double rgMs) {
  CNoteIndex index(base, cache);
  index.Start();
  Spin([&]() { return index.Ready(); }, 3600);
  const char* typed[] = {"quokkafjord", "meeting notes", "café", "Zürich budget", "日本語", "zq4242x",
                         "theorem proof", "straße", "数据库", "deadline release"};
  std::vector<double> times;
  std::vector<std::pair<double, std::string>> slowest;
  for (const char* words : typed) {
    const std::string all = words;
    // Letter by letter, as typed; every keystroke waits for its answer.
    for (const char* p = all.c_str(); *p; p = g_utf8_next_char(p)) {
      const std::string query(all.c_str(), size_t(g_utf8_next_char(p) - all.c_str()));
      bool answered = false;
      const auto start = Clock::now();
      index.Search(query, kPage, [&](SSearchResults) { answered = true; });
      if (!Spin([&]() { return answered; }, 60)) std::printf("no answer for \"%s\"\n", query.c_str());
      times.push_back(Seconds(start) * 1000);
      slowest.emplace_back(times.back(), query);
    }
  }
  std::sort(slowest.rbegin(), slowest.rend());
  std::printf("slowest queries:");
  for (size_t i = 0; i < 5 && i < slowest.size(); ++i)
    std::printf(" \"%s\" %.1f ms%s", slowest[i].second.c_str(), slowest[i].first, i < 4 ? "," : "\n");
  std::printf("query latency (%zu queries, letter by letter, %zu notes with lines): p50 %.1f ms, p95 %.1f ms, "
              "max %.1f ms; p95 against rg's median %.2f\n",
              times.size(), kPage, Percentile(times, 0.5), Percentile(times, 0.95), Percentile(times, 1.0),
              Percentile(times, 0.95) / rgMs);
}

void Memory(const std::string& base, const std::string& cache) {
  const long before = ResidentKb();
  {
    CNoteIndex index(base, cache);
    index.Start();
    Spin([&]() { return index.Ready(); }, 3600);
    for (const char* query : {"quokkafjord", "café", "meeting", "日本", "e"}) {
      bool answered = false;
      index.Search(query, kPage, [&](SSearchResults) { answered = true; });
      Spin([&]() { return answered; }, 60);
    }
    const long loaded = ResidentKb();
    std::printf("resident memory: %.1f MB without the index, %.1f MB with it loaded: %.1f MB more\n",
                double(before) / 1024, double(loaded) / 1024, double(loaded - before) / 1024);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 4 && std::string(argv[1]) == "--latency") {
    Latency(CNoteIndex::Canonical(argv[2]), argv[3], 1);
    return 0;
  }
  if (argc >= 4 && std::string(argv[1]) == "--memory") {
    Memory(argv[2], argv[3]);
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s QUILLON BASE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string quillon = argv[1], base = CNoteIndex::Canonical(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
  gchar* made = g_dir_make_tmp("index-bench-XXXXXX", nullptr);
  const std::string cache = made;
  g_free(made);
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);  // `quillon --search` uses the same index
  const std::string indexCache = cache + "/quillon";

  FirstBuild(base, indexCache);
  CommandLine(quillon, base, rounds);
  std::vector<double> rg;
  for (int r = 0; r < 5; ++r) rg.push_back(Run({"rg", "-i", "-F", "-l", "quokkafjord", base}) * 1000);
  Latency(base, indexCache, Median(rg));
  // In a process of its own, so that the build's memory is not counted.
  std::fflush(stdout);
  const std::string self = argv[0];
  std::vector<std::string> args{self, "--memory", base, indexCache};
  std::vector<char*> child;
  for (auto& a : args) child.push_back(a.data());
  child.push_back(nullptr);
  pid_t pid;
  posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, child.data(), environ);
  waitpid(pid, nullptr, 0);
  std::remove((std::string(g_get_tmp_dir()) + "/index-bench-output").c_str());
  std::string rm = "rm -rf '" + cache + "'";
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
