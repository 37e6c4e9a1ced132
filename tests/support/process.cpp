/*
 * Starts the program as a child process with pipes on its standard output and error, and looks at
 * its X11 windows from outside through Xlib. The constructor forks and execs, Wait polls for the
 * exit while draining both pipes, and the destructor kills and reaps any child still running. Each
 * window helper opens its own connection to the default display, finds the process's top-level
 * window by its _NET_WM_PID property and closes the connection before returning; most of them poll
 * for the window for up to a given number of seconds.
 */
#include "support/process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

CProcessUnderTest::CProcessUnderTest(const std::map<std::string, std::string>& env, const std::string& binary) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) abort();
  child = fork();
  // In the child the pipes' write ends become descriptors 1 and 2 and the read ends are closed.
  if (child == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    // Set before the test's variables, so an XDG_CACHE_HOME in `env` replaces the temporary cache.
    setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    // Only argv[0] is passed; if exec fails the child exits 127, which Wait returns.
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write ends, so reads reach end of file once the child's copies close.
  close(outPipe[1]);
  close(errPipe[1]);
  out_fd = outPipe[0];
  err_fd = errPipe[0];
  // Non-blocking, so Drain returns on an empty pipe instead of waiting for more output.
  fcntl(out_fd, F_SETFL, O_NONBLOCK);
  fcntl(err_fd, F_SETFL, O_NONBLOCK);
}

CProcessUnderTest::~CProcessUnderTest() {
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
}

void CProcessUnderTest::Drain() {
  char chunk[4096];
  // Each pipe is read until read returns 0 at end of file or -1 when nothing is waiting.
  for (auto [fd, text] : {std::pair{out_fd, &out}, std::pair{err_fd, &err}}) {
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) text->append(chunk, size_t(got));
  }
}

int CProcessUnderTest::Wait(int seconds) {
  // Whole-second deadline checked with <=, so the wait can run up to a second past `seconds`.
  time_t end = time(nullptr) + seconds;
  while (time(nullptr) <= end) {
    Drain();
    int status;
    // WNOHANG returns 0 while the child still runs.
    if (waitpid(child, &status, WNOHANG) == child) {
      // Marked as reaped so the destructor does not signal a pid that is gone.
      child = -1;
      // A last drain collects output written just before the exit.
      Drain();
      // A signal death maps to 128 plus its number, as shells report it: SIGKILL, signal 9, gives
      // 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(20000);
  }
  return -1;
}

namespace {

// The first shown top-level window of the process, counting all in `count`.
Window FindWindow(Display* display, int pid, int* shown = nullptr) {
  if (shown) *shown = 0;
  // Passing True only looks the atom up: None means no client has set a pid property yet, so
  // nothing can match.
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  // Only direct children of the root are examined; without `shown` the scan stops at the first
  // match, with it every child is counted.
  for (unsigned i = 0; i < count && (!found || shown); ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      XWindowAttributes attributes;
      // Xlib hands 32-bit properties back as longs, hence the cast; only viewable windows count.
      if (items == 1 && int(*reinterpret_cast<unsigned long*>(data)) == pid &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
        if (!found) found = children[i];
        if (shown) ++*shown;
      }
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

Window WaitForWindow(Display* display, int pid, int seconds) {
  time_t end = time(nullptr) + seconds;
  while (time(nullptr) <= end) {
    if (Window window = FindWindow(display, pid)) return window;
    // Polls every 50 ms until the window appears or the deadline passes.
    usleep(50000);
  }
  return 0;
}

}  // namespace

bool HasWindow(int pid, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool found = WaitForWindow(display, pid, seconds) != 0;
  XCloseDisplay(display);
  return found;
}

bool WaitForTitle(int pid, const std::string& title, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  time_t end = time(nullptr) + seconds;
  bool found = false;
  while (!found && time(nullptr) <= end) {
    if (Window window = FindWindow(display, pid)) {
      char* name = nullptr;
      // The window's WM_NAME must equal the title exactly; a window without a name is retried.
      found = XFetchName(display, window, &name) && name && title == name;
      if (name) XFree(name);
    }
    if (!found) usleep(50000);
  }
  XCloseDisplay(display);
  return found;
}

std::string WindowClass(int pid, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return "";
  std::string result;
  XClassHint hint{};
  if (Window window = WaitForWindow(display, pid, seconds); window && XGetClassHint(display, window, &hint)) {
    // A missing part stays empty, so a res_name "a" with no res_class gives "a/".
    result = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  XCloseDisplay(display);
  return result;
}

bool HasWindowIcon(int pid, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool found = false;
  if (Window window = WaitForWindow(display, pid, seconds)) {
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    // Width, height and at least one pixel.
    found = XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 3, False,
                               XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
            items == 3;
    if (data) XFree(data);
  }
  XCloseDisplay(display);
  return found;
}

int WindowCount(int pid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  int shown = 0;
  FindWindow(display, pid, &shown);
  XCloseDisplay(display);
  return shown;
}

bool CloseWindowOf(int pid, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window window = WaitForWindow(display, pid, seconds);
  if (window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as a window manager sends it; with
    // no event mask it goes to the window's owner.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Flushed so the request leaves before the display is closed.
    XFlush(display);
  }
  XCloseDisplay(display);
  return window != 0;
}

bool WindowGeometry(int pid, int seconds, int& x, int& y, int& width, int& height) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window window = WaitForWindow(display, pid, seconds);
  XWindowAttributes attributes;
  Window child;
  bool found = window && XGetWindowAttributes(display, window, &attributes) &&
               XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  if (found) {
    width = attributes.width;
    height = attributes.height;
  }
  XCloseDisplay(display);
  return found;
}

unsigned long ScreenPixel(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  // Only the low 24 bits are kept; a failed read gives 0.
  unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
  if (image) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel;
}

std::vector<unsigned long> ScreenPixels(int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return pixels;
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (image) {
    pixels.reserve(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) pixels.push_back(XGetPixel(image, column, row) & 0xffffff);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

unsigned long WindowOf(int pid, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  Window window = WaitForWindow(display, pid, seconds);
  XCloseDisplay(display);
  // The X window id is returned as a plain number, still usable after this connection closes.
  return window;
}
