#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_util.h"

// The quillon binary (or an installed copy of it) started with an
// environment of the test's choosing; its output is collected when it ends.
// Its search index goes to a temporary cache folder unless XDG_CACHE_HOME
// is given.
class CProcessUnderTest {
public:
  CProcessUnderTest(const std::map<std::string, std::string>& env, const std::string& binary = QL_BINARY);
  ~CProcessUnderTest();
  int pid() const { return child; }
  // Waits up to `seconds`; returns the exit status, or -1 on timeout.
  int Wait(int seconds);
  const std::string& Stdout() const { return out; }
  const std::string& Stderr() const { return err; }

private:
  void Drain();
  TempDir cache;
  int child = -1;
  int out_fd = -1, err_fd = -1;
  std::string out, err;
};

// Asks the process's top-level window to close, as a window manager does
// (WM_DELETE_WINDOW). Waits up to `seconds` for the window to appear.
bool CloseWindowOf(int pid, int seconds);
// Whether the process has mapped a top-level window within `seconds`.
bool HasWindow(int pid, int seconds);
// The screen position and size of the process's top-level window.
bool WindowGeometry(int pid, int seconds, int& x, int& y, int& width, int& height);
// The colour of a screen pixel of the default display, as 0xRRGGBB.
unsigned long ScreenPixel(int x, int y);
// The colours of a screen rectangle, row by row, as 0xRRGGBB.
std::vector<unsigned long> ScreenPixels(int x, int y, int width, int height);
// Whether the process's top-level window has had the title within
// `seconds`.
bool WaitForTitle(int pid, const std::string& title, int seconds);
// The two parts of the WM_CLASS of the process's top-level window, as
// "name/class"; empty when it has no window within `seconds`.
std::string WindowClass(int pid, int seconds);
// Whether the process's top-level window carries an icon (_NET_WM_ICON).
bool HasWindowIcon(int pid, int seconds);
// How many top-level windows the process shows now.
int WindowCount(int pid);
// The process's shown top-level X window, within `seconds`; 0 when none.
unsigned long WindowOf(int pid, int seconds);
