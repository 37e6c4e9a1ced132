#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/test_util.h"
#include "support/xorg_rig.h"

// A developer's machine may lack the rig, but CI must never skip the pen:
// a rig that did not start skips the test, or fails it under CI=true.
// Callers return when the test IsSkipped() or HasFatalFailure().
inline void RequireRig(const CXorgRig& rig) {
  if (rig.Running()) return;
  const char* ci = getenv("CI");
  if (ci && std::string(ci) == "true") FAIL() << "Xorg with the inputtest driver did not start:\n" << rig.Log();
  GTEST_SKIP() << "Xorg with the inputtest driver did not start:\n" << rig.Log();
}

// The rig's display for this process and the program, `dir` as the
// program's resource folder with `config` as its configuration. False when
// the test is to stop: skipped for want of a rig, or failed.
inline bool UseRig(const CXorgRig& rig, const TempDir& dir, const std::string& config) {
  RequireRig(rig);
  if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return false;
  setenv("DISPLAY", rig.Display().c_str(), 1);
  LinkResources(dir);
  if (::testing::Test::HasFatalFailure()) return false;
  WriteFileText(dir / "notesbase/config.json", config);
  return true;
}

// The toolbar's mode buttons on the rig's screen: their column from the
// window's right edge, and the tops of "draw" and "select".
const int kToolbarX = 22, kDrawY = 71, kSelectY = 151;

// The pen comes in over the page and taps the toolbar button whose top is
// `buttonY`, in a window at (wx, wy) that is `ww` wide.
inline void PenTapsToolbar(CXorgRig::CDevice& pen, int wx, int wy, int ww, int buttonY) {
  pen.Proximity(true, wx + 500, wy + 400);
  pen.Move(wx + 500, wy + 400, 0);
  pen.Move(wx + ww - kToolbarX, wy + buttonY, 0);
  pen.Sync();
  usleep(200000);
  pen.Button(1, true, wx + ww - kToolbarX, wy + buttonY, 0.5);
  pen.Button(1, false, wx + ww - kToolbarX, wy + buttonY, 0);
  pen.Sync();
  usleep(200000);
}
