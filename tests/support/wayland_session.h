#pragma once

#include <map>
#include <string>
#include <vector>

// A headless Wayland compositor of the test's own: sway with its headless
// backend and a private runtime folder. Sway refuses to run as root, so
// under root it runs as the system user "quillon-wayland", made on first
// use. Clients reach it through Env().
class CWaylandSession {
public:
  CWaylandSession() = default;
  ~CWaylandSession();
  CWaylandSession(const CWaylandSession&) = delete;
  CWaylandSession& operator=(const CWaylandSession&) = delete;

  // Starts the compositor and waits for its socket; false with Problem()
  // saying why.
  bool Start();
  const std::string& Problem() const { return problem; }
  // What a client needs to reach the compositor.
  std::map<std::string, std::string> Env() const;
  // Runs a program against the compositor, `input` on its standard input;
  // its exit status, or -1 when it could not run or took more than
  // `seconds`. Its standard output goes to `out`.
  int Run(const std::vector<std::string>& args, std::string* out = nullptr, const std::string& input = "",
          int seconds = 10) const;
  // The compositor's log, for failure messages.
  std::string Log() const;

private:
  std::string runtime, display, problem;
  int sway = -1;
};

// One virtual keyboard with the US layout for the whole test (see
// support/wl_keyboard.cpp), driven line by line.
class CWaylandKeyboard {
public:
  explicit CWaylandKeyboard(const CWaylandSession& session);
  ~CWaylandKeyboard();
  bool Ready() const { return ready; }
  // "type <text>", "key <combo>" or "sleep <ms>"; true once done.
  bool Send(const std::string& command);

private:
  bool ReadLine(std::string& line);
  int child = -1, in = -1, out = -1;
  bool ready = false;
  std::string pending;
};
