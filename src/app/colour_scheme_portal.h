#pragma once

#include <gio/gio.h>

#include <functional>

// The desktop's light or dark preference, as the Settings portal
// ("org.freedesktop.appearance" "color-scheme") tells it over D-Bus: read
// once without blocking, then followed through its change signal.
class CColourSchemePortal {
public:
  // What the portal said: no answer (yet, or no portal), or its value.
  enum EScheme { kUnknown = -1, kNoPreference = 0, kPreferDark = 1, kPreferLight = 2 };

  // Asks on `bus` (the session bus in the product); `changed` hears every
  // new value, the first answer included.
  CColourSchemePortal(GDBusConnection* bus, std::function<void(int)> changed);
  ~CColourSchemePortal();
  CColourSchemePortal(const CColourSchemePortal&) = delete;
  CColourSchemePortal& operator=(const CColourSchemePortal&) = delete;

  int Scheme() const { return scheme; }
  // True once the first read has an answer or failed.
  bool Answered() const { return answered; }

  // The scheme in a reply's value: a uint32 0..2, possibly wrapped in
  // variants (the older Read method nests it twice); kUnknown otherwise.
  static int SchemeOf(GVariant* value);

private:
  void Call(const char* method);
  static void OnReply(GObject* source, GAsyncResult* result, gpointer self);
  static void OnSignal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                       gpointer self);
  void Take(int value);

  GDBusConnection* bus;
  std::function<void(int)> changed;
  GCancellable* cancellable;
  guint subscription = 0;
  bool tried_read = false;
  bool answered = false;
  int scheme = kUnknown;
};
