// Shared pieces of the benchmark programs that drive the main loop
// themselves (find-bench, index-bench): running the loop until something
// holds, the longest time it went without turning, percentiles and the
// process's resident memory.
#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace loop_meter {

using Clock = std::chrono::steady_clock;

inline double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

inline long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs the main loop until `done`, or for at most `seconds`; whether done.
inline bool Spin(const std::function<bool()>& done, double seconds) {
  const auto start = Clock::now();
  while (!done()) {
    if (std::chrono::duration<double>(Clock::now() - start).count() > seconds) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(200);
  }
  return true;
}

// The longest time, in milliseconds, the main loop went without turning
// while the meter lived.
struct SStallMeter {
  Clock::time_point last = Clock::now();
  double longest = 0;
  guint source = g_timeout_add(1, &SStallMeter::Tick, this);
  static gboolean Tick(gpointer self) {
    auto* meter = static_cast<SStallMeter*>(self);
    const auto now = Clock::now();
    meter->longest = std::max(meter->longest, std::chrono::duration<double, std::milli>(now - meter->last).count());
    meter->last = now;
    return G_SOURCE_CONTINUE;
  }
  ~SStallMeter() { g_source_remove(source); }
};

}  // namespace loop_meter
