// Starts an editor, puts its cursor after a marker text in the open file
// through the editor's own search (Ctrl+F, the marker, Escape, Right), then
// types characters at a steady pace as a person would and reports the
// processor time the editor used for them, in milliseconds. Both programs
// of a comparison are driven alike.
//   type-probe [--count N] [--delay MS] [--find TEXT] [--save] [--linger MS] -- command [arguments...]
// Prints "cpu_ms wall_ms" on stdout, or "-1 -1" when no window came.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of every thread of the process, in nanoseconds.
long long CpuTime(pid_t pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  long long total = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

// Waits until the process has used (next to) no processor time for
// `quiet` ms; false when it is gone or `limit` ms passed.
bool WaitIdle(pid_t pid, double quiet, double limit) {
  double start = Now(), busy = start;
  long long cpu = CpuTime(pid);
  while (Now() - busy < quiet) {
    usleep(10000);
    long long used = CpuTime(pid);
    if (used < 0) return false;
    if (used - cpu > 500000) busy = Now();
    cpu = used;
    if (Now() - start > limit) return false;
  }
  return true;
}

void Key(Display* display, KeySym sym, bool shift = false, bool control = false) {
  KeyCode code = XKeysymToKeycode(display, sym);
  KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L), controlCode = XKeysymToKeycode(display, XK_Control_L);
  if (control) XTestFakeKeyEvent(display, controlCode, True, 0);
  if (shift) XTestFakeKeyEvent(display, shiftCode, True, 0);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  if (shift) XTestFakeKeyEvent(display, shiftCode, False, 0);
  if (control) XTestFakeKeyEvent(display, controlCode, False, 0);
  XFlush(display);
}

void Type(Display* display, char c) {
  if (c == ' ')
    Key(display, XK_space);
  else if (c >= 'A' && c <= 'Z')
    Key(display, XK_a + (c - 'A'), true);
  else
    Key(display, KeySym(c));  // letters and digits: their keysym is the character
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200;
  double delay = 40;
  std::string marker = "QLMARKQ";
  bool save = false;  // Ctrl+S afterwards, to check where the text went
  double linger = 0;  // ms to leave the program running afterwards (an autosave)
  int first = 1;
  for (; first < argc; ++first) {
    std::string arg = argv[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg == "--count" && first + 1 < argc) count = std::atoi(argv[++first]);
    else if (arg == "--delay" && first + 1 < argc) delay = std::atof(argv[++first]);
    else if (arg == "--find" && first + 1 < argc) marker = argv[++first];
    else if (arg == "--save") save = true;
    else if (arg == "--linger" && first + 1 < argc) linger = std::atof(argv[++first]);
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: type-probe [--count N] [--delay MS] [--find TEXT] -- command [arguments...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "type-probe: no display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  Window window = 0;
  double start = Now();
  while (!window && Now() - start < 60000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) window = event.xmap.window;
    }
    usleep(5000);
  }
  double cpuMs = -1, wallMs = -1;
  if (window && WaitIdle(pid, 1000, 120000)) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    // No window manager here: the pointer over the window and the focus on it.
    XTestFakeMotionEvent(display, DefaultScreen(display), attributes.x + attributes.width / 2,
                         attributes.y + attributes.height / 2, 0);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    usleep(300000);
    Key(display, XK_f, false, true);
    usleep(300000);
    for (char c : marker) {
      Type(display, c);
      usleep(50000);
    }
    usleep(500000);
    Key(display, XK_Escape);
    usleep(300000);
    Key(display, XK_Right);
    WaitIdle(pid, 1000, 60000);

    const std::string text = "the quick brown fox jumps over the lazy dog ";
    long long before = CpuTime(pid);
    double from = Now();
    for (int i = 0; i < count; ++i) {
      Type(display, text[size_t(i) % text.size()]);
      double next = from + (i + 1) * delay;
      while (Now() < next) usleep(1000);
    }
    WaitIdle(pid, 1000, 60000);
    long long after = CpuTime(pid);
    if (before >= 0 && after >= 0) {
      cpuMs = double(after - before) / 1e6;
      wallMs = Now() - from;
    }
  }
  if (save) Key(display, XK_s, false, true);
  if (linger > 0) usleep(useconds_t(linger * 1000));
  kill(pid, SIGTERM);
  for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(pid, nullptr, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(display);
  std::printf("%.0f %.0f\n", cpuMs, wallMs);
  return 0;
}
