/*
 * Drives an X server through the XTest extension for end-to-end tests: finding and focusing a
 * process's window, pressing key combinations, typing text and clicking. Each public function
 * opens its own display connection and closes it before returning, so calls share no state and
 * depend only on DISPLAY. Events are synchronised and followed by a short pause so the application
 * sees them one at a time. The primary selection is read through xclip.
 */
#include "support/x_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>


namespace {

// Settles between events, as a hand's pace does.
void Pause() { usleep(30000); }

// False when the current keyboard mapping has no key for the symbol; nothing is sent then.
bool Key(Display* display, KeySym symbol, bool press) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (!code) return false;
  XTestFakeKeyEvent(display, code, press, CurrentTime);
  XFlush(display);
  return true;
}

// The key symbols of a combination, modifiers first.
std::vector<KeySym> Symbols(const std::string& combination) {
  std::vector<KeySym> symbols;
  size_t start = 0;
  // Splits on every '+', so "ctrl+a" gives Control_L then a; an unknown name becomes NoSymbol,
  // which Key then rejects.
  while (start <= combination.size()) {
    size_t end = combination.find('+', start);
    if (end == std::string::npos) end = combination.size();
    const std::string name = combination.substr(start, end - start);
    KeySym symbol = NoSymbol;
    if (name == "ctrl")
      symbol = XK_Control_L;
    else if (name == "shift")
      symbol = XK_Shift_L;
    else if (name == "alt")
      symbol = XK_Alt_L;
    else
      symbol = XStringToKeysym(name.c_str());
    symbols.push_back(symbol);
    start = end + 1;
  }
  return symbols;
}

bool Press(Display* display, const std::vector<KeySym>& symbols) {
  bool ok = true;
  // Keys go down in order and come up in reverse, so modifiers span the whole key; ok comes last
  // in each && so every key is still tried after a failure.
  for (KeySym symbol : symbols) ok = Key(display, symbol, true) && ok;
  Pause();
  for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) ok = Key(display, *it, false) && ok;
  XSync(display, False);
  Pause();
  return ok;
}

// The first mapped top-level window of the process, by _NET_WM_PID.
Window WindowOf(Display* display, int pid) {
  // With only_if_exists True no atom is made; if nothing has interned _NET_WM_PID the result is
  // None.
  Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  // Only direct children of the root are checked, and only viewable ones whose CARDINAL property
  // equals pid; Xlib returns 32-bit properties as longs, hence the unsigned long read.
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      XWindowAttributes attributes;
      if (items == 1 && int(*reinterpret_cast<unsigned long*>(data)) == pid &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = children[i];
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool FocusWindowOf(int pid, int seconds) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window window = 0;
  // Retries every 50 ms until the window appears or about `seconds` pass.
  for (time_t end = time(nullptr) + seconds; !window && time(nullptr) <= end; usleep(50000))
    window = WindowOf(display, pid);
  if (window) {
    XWindowAttributes attributes;
    Window child;
    int x = 0, y = 0;
    XGetWindowAttributes(display, window, &attributes);
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // The pointer is moved to the window's centre before focus is set; screen -1 means the current
    // screen.
    XTestFakeMotionEvent(display, -1, x + attributes.width / 2, y + attributes.height / 2, CurrentTime);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    Pause();
  }
  XCloseDisplay(display);
  return window != 0;
}

bool PressKeys(const std::string& combination) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const bool ok = Press(display, Symbols(combination));
  XCloseDisplay(display);
  return ok;
}

bool TypeText(const std::string& text) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool ok = true;
  // One press per byte: 'A' is on a key whose level 0 is 'a', so Shift_L goes with it, while 'a'
  // goes alone.
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    std::vector<KeySym> symbols;
    // Latin-1 key symbols are the characters themselves.
    const KeySym symbol = KeySym(byte);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    // A character on the shifted level of its key.
    if (code && XkbKeycodeToKeysym(display, code, 0, 0) != symbol) symbols.push_back(XK_Shift_L);
    symbols.push_back(symbol);
    ok = Press(display, symbols) && ok;
  }
  XCloseDisplay(display);
  return ok;
}

void ClickAt(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  Pause();
  // Button 1 down and up at the pointer's new place, each synced and paused.
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  Pause();
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  Pause();
  XCloseDisplay(display);
}

std::string PrimarySelection() {
  std::string text;
  // Empty when xclip is missing or the selection holds nothing.
  if (FILE* pipe = popen("xclip -o -selection primary 2>/dev/null", "r")) {
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
  }
  return text;
}
