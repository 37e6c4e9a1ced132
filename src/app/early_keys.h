#pragma once

#include <gtk/gtk.h>
#include <sigc++/trackable.h>

#include <vector>

// Keys typed before the first note is shown wait here, and are handed on
// in the order typed, as if they came now, once it is.
class CEarlyKeys : public sigc::trackable {
public:
  CEarlyKeys() = default;
  ~CEarlyKeys();
  CEarlyKeys(const CEarlyKeys&) = delete;
  CEarlyKeys& operator=(const CEarlyKeys&) = delete;

  // True while held keys are being handed on.
  bool Replaying() const { return replaying; }
  // True while keys are held.
  bool Holding() const { return holding; }
  // True when the key was kept to be handed on later.
  bool Hold(GdkEventKey* event);
  // Hands them on next, before the work that follows a note's arrival.
  void HandOnSoon();
  // Hands them on now, and holds no more.
  void Release();

private:
  std::vector<GdkEvent*> keys;
  bool holding = true, replaying = false;
};
