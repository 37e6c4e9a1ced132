// A virtual keyboard for Wayland end-to-end tests: one keyboard with the
// standard US layout for the whole test, as a person's keyboard is. Tools
// that make a keyboard with a keymap of their own for every call leave the
// toolkit looking keys up in a keymap that has already changed again, and
// shortcuts go astray. Reads commands from standard input, one a line:
//   type <text>     ASCII text, Shift where a character needs it
//   key <combo>     e.g. "ctrl+a", "ctrl+End", "Return"
//   sleep <ms>
// and answers "ready" once the keyboard exists and "ok" after each command.
// Speaks zwp_virtual_keyboard_v1, which sway offers.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
// The protocol's interface tables, written out in the form libwayland uses: each request has a
// name, an argument signature and the interface of each object argument. The opcode given to
// wl_proxy_marshal is the request's position in these arrays, so for the keyboard keymap is 0, key
// 1, modifiers 2 and destroy 3.
extern const struct wl_interface zwp_virtual_keyboard_v1_interface;
static const struct wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
static const struct wl_interface* kCreateTypes[] = {&wl_seat_interface, &zwp_virtual_keyboard_v1_interface};
// Signature "on": an existing object, the seat, then a new id whose interface is
// zwp_virtual_keyboard_v1.
static const struct wl_message kManagerRequests[] = {{"create_virtual_keyboard", "on", kCreateTypes}};
const struct wl_interface zwp_virtual_keyboard_manager_v1_interface = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                                                      kManagerRequests, 0, nullptr};
// In "uhu" the h carries a file descriptor, the keymap's memfd.
static const struct wl_message kKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes}, {"key", "uuu", kNoTypes}, {"modifiers", "uuuu", kNoTypes}, {"destroy", "", kNoTypes}};
const struct wl_interface zwp_virtual_keyboard_v1_interface = {"zwp_virtual_keyboard_v1", 1, 4, kKeyboardRequests,
                                                              0, nullptr};
}

namespace {

// What the registry listener gathers during one round trip; both must be set before a keyboard can
// be made.
struct SGlobals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<SGlobals*>(data);
  // Only the first seat is bound; a later manager announcement would replace the earlier binding.
  if (!std::strcmp(interface, "wl_seat") && !globals->seat)
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (!std::strcmp(interface, "zwp_virtual_keyboard_manager_v1"))
    globals->manager =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

class CKeyboard {
public:
  CKeyboard(wl_display* display, wl_proxy* keyboard, xkb_keymap* keymap)
      : display(display), keyboard(keyboard), keymap(keymap) {
    // Modifier masks are bits at the indexes this keymap gives, so they agree with the keymap sent
    // to the compositor.
    shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    control = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    alt = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
  }

  // The key and level that give `sym`; false when the layout has none.
  bool Find(xkb_keysym_t sym, xkb_keycode_t& code, bool& shifted) const {
    // Scans every keycode in group 0, trying level 0 before level 1 on each key, and takes the
    // first match; with the US layout 'a' is found unshifted and 'A' on level 1 of the same key,
    // so shifted is true.
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k)
      for (xkb_level_index_t level = 0; level < 2; ++level) {
        const xkb_keysym_t* syms = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(keymap, k, 0, level, &syms);
        for (int i = 0; i < n; ++i)
          if (syms[i] == sym) {
            code = k;
            shifted = level == 1;
            return true;
          }
      }
    return false;
  }

  // Modifiers are set before the key goes down and cleared after it comes up, so each press
  // carries exactly its own modifiers.
  void Press(xkb_keycode_t code, uint32_t mods) {
    Modifiers(mods);
    Key(code, true);
    Key(code, false);
    Modifiers(0);
  }

  bool Type(const std::string& text) {
    // Each byte is taken as its own code point, as suits ASCII text; the first character with no
    // key stops and returns false, leaving the ones before it typed.
    for (unsigned char c : text) {
      xkb_keycode_t code;
      bool shifted;
      if (!Find(xkb_utf32_to_keysym(c), code, shifted)) return false;
      Press(code, shifted ? shift : 0);
    }
    return true;
  }

  bool Combo(const std::string& combo) {
    uint32_t mods = 0;
    std::string rest = combo;
    // Names before each '+' are modifiers; a '+' that is the last character stays in rest, so
    // "ctrl++" leaves Control set and rest as "+".
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
      std::string mod = rest.substr(0, plus);
      rest = rest.substr(plus + 1);
      if (mod == "ctrl")
        mods |= control;
      else if (mod == "shift")
        mods |= shift;
      else if (mod == "alt")
        mods |= alt;
      else
        return false;
    }
    // Exact names first, so "End" and "Return" resolve as written; a case-insensitive retry lets
    // "end" work too. A key found on its shifted level gets Shift added to the requested
    // modifiers.
    xkb_keysym_t sym = xkb_keysym_from_name(rest.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol) sym = xkb_keysym_from_name(rest.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    xkb_keycode_t code;
    bool shifted;
    if (sym == XKB_KEY_NoSymbol || !Find(sym, code, shifted)) return false;
    Press(code, mods | (shifted ? shift : 0));
    return true;
  }

private:
  // A person's pace: the toolkit sees each change on its own.
  void Pause() {
    // Flushing sends the request now instead of when the buffer fills.
    wl_display_flush(display);
    usleep(15000);
  }
  void Modifiers(uint32_t mods) {
    // current mirrors the last state sent, starting at none, so an unchanged state is not sent
    // again.
    if (mods == current) return;
    current = mods;
    // Request 2, modifiers: the depressed mask, then latched, locked and group, all zero.
    wl_proxy_marshal(keyboard, 2, mods, 0u, 0u, 0u);
    Pause();
  }
  void Key(xkb_keycode_t code, bool down) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Event time in milliseconds of the monotonic clock.
    uint32_t ms = uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    // Request 1, key: the protocol takes evdev key codes, the XKB keycodes minus 8, with state 1
    // for pressed and 0 for released.
    wl_proxy_marshal(keyboard, 1, ms, uint32_t(code - 8), uint32_t(down ? 1 : 0));
    Pause();
  }

  wl_display* display;
  wl_proxy* keyboard;
  xkb_keymap* keymap;
  uint32_t shift = 0, control = 0, alt = 0, current = 0;
};

}  // namespace

int main() {
  // A null name makes libwayland use WAYLAND_DISPLAY and XDG_RUNTIME_DIR, which CWaylandKeyboard
  // puts in the environment.
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  SGlobals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &globals);
  // One round trip delivers the current globals to OnGlobal.
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.manager) {
    std::fprintf(stderr, "the compositor offers no virtual keyboard\n");
    return 1;
  }
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // Fixed rules, model and layout with no variant or options, so the keymap does not depend on the
  // machine's settings.
  xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    std::fprintf(stderr, "no US keymap\n");
    return 1;
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The keymap is sent with its terminating NUL, and size counts it.
  size_t size = std::strlen(text) + 1;
  int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != ssize_t(size)) return 1;
  std::free(text);

  // Request 0 of the manager makes the keyboard for the seat; nullptr fills the new id's slot.
  auto* keyboard = static_cast<wl_proxy*>(wl_proxy_marshal_constructor(
      globals.manager, 0, &zwp_virtual_keyboard_v1_interface, globals.seat, nullptr));
  // The keymap is sent and a round trip completed before "ready" is printed, so the first command
  // already finds it in place.
  wl_proxy_marshal(keyboard, 0, uint32_t(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1), fd, uint32_t(size));
  wl_display_roundtrip(display);
  close(fd);
  CKeyboard keys(display, keyboard, keymap);
  std::cout << "ready" << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    // The command is the text up to the first space and the argument everything after it; a line
    // without a space has an empty argument.
    std::string command = line.substr(0, line.find(' '));
    std::string argument = line.size() > command.size() ? line.substr(command.size() + 1) : "";
    bool ok = true;
    if (command == "type")
      ok = keys.Type(argument);
    else if (command == "key")
      ok = keys.Combo(argument);
    else if (command == "sleep")
      usleep(useconds_t(std::stoi(argument)) * 1000);
    else
      ok = false;
    // The round trip waits until the compositor has handled every request of the command, so "ok"
    // means the keys have arrived.
    wl_display_roundtrip(display);
    std::cout << (ok ? "ok" : "error: " + line) << std::endl;
  }
  // End of input: the destroy request, then the proxy, the keymap and the connection are released.
  wl_proxy_marshal(keyboard, 3);
  wl_proxy_destroy(keyboard);
  wl_display_roundtrip(display);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  wl_display_disconnect(display);
  return 0;
}
