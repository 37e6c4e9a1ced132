#pragma once

#include <string>
#include <vector>

// A keyboard and a mouse on the display named by DISPLAY, through the X
// server's XTest extension: what they send reaches clients as real input.
class CXKeyboard {
public:
  CXKeyboard();
  ~CXKeyboard();
  CXKeyboard(const CXKeyboard&) = delete;
  CXKeyboard& operator=(const CXKeyboard&) = delete;
  // False when there is no display or it lacks XTest.
  bool Available() const { return display != nullptr; }

  // Gives the keyboard focus to the process's top-level window, with the
  // pointer at (x, y) of it; waits up to `seconds` for the window.
  bool Focus(int pid, int x, int y, int seconds);
  // The same, and a click there, as a user does before typing.
  bool FocusAndClick(int pid, int x, int y, int seconds);
  // Types printable ASCII text and newlines, waiting `gapMs` after each key.
  void Type(const std::string& text, int gapMs = 15);
  // Presses the keys named (X keysym names, such as "Control_L", "End")
  // in order and releases them in reverse.
  void Chord(const std::vector<std::string>& keys);
  // Clicks the first button at screen coordinates, at a hand's pace.
  void ClickAt(int x, int y);
  // The PRIMARY selection's text, where X programs put what is selected.
  static std::string PrimarySelection();

private:
  void Key(unsigned long keysym, bool press);
  struct _XDisplay* display = nullptr;
};
