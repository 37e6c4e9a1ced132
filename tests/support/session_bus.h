#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A session bus of the test's own, as on a desktop; empty `address` when
// dbus-daemon did not start.
class SessionBus {
public:
  SessionBus() {
    FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!out) return;
    char line[1024];
    if (fgets(line, sizeof line, out)) address = Trimmed(line);
    if (fgets(line, sizeof line, out)) pid = std::atoi(line);
    pclose(out);
  }
  ~SessionBus() {
    if (pid > 0) kill(pid, SIGTERM);
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  std::string address;

private:
  static std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  int pid = 0;
};
