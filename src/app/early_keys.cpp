#include "app/early_keys.h"

#include <glibmm/main.h>

CEarlyKeys::~CEarlyKeys() {
  for (GdkEvent* event : keys) gdk_event_free(event);
}

bool CEarlyKeys::Hold(GdkEventKey* event) {
  if (!holding) return false;
  keys.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return true;
}

void CEarlyKeys::HandOnSoon() {
  // Keys that come meanwhile still queue behind the held ones.
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &CEarlyKeys::Release), Glib::PRIORITY_DEFAULT);
}

void CEarlyKeys::Release() {
  if (!holding) return;
  // In the order typed, as if they came now.
  replaying = true;
  for (size_t i = 0; i < keys.size(); ++i) gtk_main_do_event(keys[i]);
  replaying = false;
  for (GdkEvent* event : keys) gdk_event_free(event);
  keys.clear();
  holding = false;
}
