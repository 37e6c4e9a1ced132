#pragma once

#include <gtkmm/application.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>

#include "drawing/pen_event.h"

// Runs the default main loop until no event source is ready.
void RunUntilIdle();
// Runs the main loop for the given time, then until idle.
void RunFor(int milliseconds);
// Runs the main loop until `done` holds or `milliseconds` have passed;
// returns whether it holds.
bool RunUntil(const std::function<bool()>& done, int milliseconds = 5000);
// A key pressed and released on the keyboard while `window` has the focus,
// through the toolkit's event dispatch: the window's accelerators, then
// the focus widget and its key bindings. Shift is added where the keyboard
// needs it for the key (question, plus).
void SendKey(Gtk::Window& window, guint keyval, guint modifiers = 0);
// Text typed key by key without a pause between the keys.
void TypeKeys(Gtk::Window& window, const std::string& text);
// The application object the GUI tests' windows belong to.
Glib::RefPtr<Gtk::Application> TestApplication();
// Answers every message dialog that shows with `response`, looking every
// 20 ms until the connection is cut; `seen` is shown each dialog first.
sigc::connection AnswerMessageDialogs(int response, std::function<void(Gtk::MessageDialog&)> seen);
// A pen's event at the buffer point (bx, by) of `view`, in the view's
// widget window as the toolkit reports it: six axes, full pressure,
// button 1.
SPenEvent PenEventAt(Gtk::TextView& view, const void* device, double bx, double by);

// A resource directory laid out like the source tree (data/ and
// sourceview/ linked from it) with an empty notesbase/, exported as
// QL_DEVEL so that a main window built now runs from it.
class DevelTree {
public:
  explicit DevelTree(const std::string& root);
  std::string Notes(const std::string& relative = "") const { return root + "/notesbase" + relative; }
  void WriteConfig(const std::string& json) const;

private:
  std::string root;
};
