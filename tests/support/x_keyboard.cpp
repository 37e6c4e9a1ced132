/*
 * Drives the default X display's keyboard and pointer through XTest, so synthetic keys and clicks
 * reach clients the way real input does. The constructor opens the display once and keeps it only
 * when XTest answers. The other methods return early or fail when there is no display. Type and
 * Chord turn characters or keysym names into keycodes through Key. Each action ends with XSync and
 * a short sleep, so the client has seen it before the next one arrives.
 */
#include "support/x_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>

#include "support/process.h"

// A display without XTest is closed at once, so Available() reports false instead of keeping a
// display that cannot inject events.
CXKeyboard::CXKeyboard() {
  display = XOpenDisplay(nullptr);
  int event, error, major, minor;
  if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    display = nullptr;
  }
}

CXKeyboard::~CXKeyboard() {
  if (display) XCloseDisplay(display);
}

bool CXKeyboard::Focus(int pid, int x, int y, int seconds) {
  int wx, wy, width, height;
  unsigned long window = WindowOf(pid, seconds);
  if (!display || !window || !WindowGeometry(pid, seconds, wx, wy, width, height)) return false;
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XTestFakeMotionEvent(display, -1, wx + x, wy + y, CurrentTime);
  XSync(display, False);
  return true;
}

bool CXKeyboard::FocusAndClick(int pid, int x, int y, int seconds) {
  if (!Focus(pid, x, y, seconds)) return false;
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  usleep(200000);
  return true;
}

// A keysym with no keycode in the current map, such as NoSymbol from an unknown name in Chord, is
// skipped silently.
void CXKeyboard::Key(unsigned long keysym, bool press) {
  KeyCode code = XKeysymToKeycode(display, keysym);
  if (code) XTestFakeKeyEvent(display, code, press, CurrentTime);
}

void CXKeyboard::Type(const std::string& text, int gapMs) {
  if (!display) return;
  for (char c : text) {
    // Printable ASCII keysyms equal their character codes, so the byte is used directly; a newline
    // becomes Return.
    KeySym keysym = c == '\n' ? XK_Return : KeySym(static_cast<unsigned char>(c));
    // Keys whose keysym is not on the key's first level need Shift.
    KeyCode code = XKeysymToKeycode(display, keysym);
    // For 'A' the keycode found is the a key, whose level-0 keysym is 'a', so Shift is held around
    // it; for 'a' no Shift is sent.
    const bool shift = code && XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
    if (shift) Key(XK_Shift_L, true);
    Key(keysym, true);
    Key(keysym, false);
    if (shift) Key(XK_Shift_L, false);
    XSync(display, False);
    usleep(useconds_t(gapMs) * 1000);
  }
}

void CXKeyboard::Chord(const std::vector<std::string>& keys) {
  if (!display) return;
  for (const std::string& key : keys) Key(XStringToKeysym(key.c_str()), true);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) Key(XStringToKeysym(it->c_str()), false);
  XSync(display, False);
  usleep(100000);
}

void CXKeyboard::ClickAt(int x, int y) {
  if (!display) return;
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  usleep(30000);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  usleep(30000);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  usleep(30000);
}

// Runs xclip and returns whatever it prints; if xclip is missing or fails, the result is empty.
std::string CXKeyboard::PrimarySelection() {
  std::string text;
  if (FILE* pipe = popen("xclip -o -selection primary 2>/dev/null", "r")) {
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
  }
  return text;
}
