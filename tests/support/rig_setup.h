#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_util.h"
#include "support/xorg_rig.h"

// `dir` as the program's resource folder: the tree's data and sourceview
// linked in, and an empty notes base.
inline void LinkResources(const TempDir& dir) {
  ASSERT_EQ(system(("ln -s '" QL_SOURCE_DIR "/data' '" + dir / "data" + "' && ln -s '" QL_SOURCE_DIR
                    "/sourceview' '" + dir / "sourceview" + "' && mkdir -p '" + dir / "notesbase" + "'")
                       .c_str()),
            0);
}

// A developer's machine may lack the rig, but CI must never skip the pen:
// a rig that did not start skips the test, or fails it under CI=true.
// Callers return when the test IsSkipped() or HasFatalFailure().
inline void RequireRig(const CXorgRig& rig) {
  if (rig.Running()) return;
  const char* ci = getenv("CI");
  if (ci && std::string(ci) == "true") FAIL() << "Xorg with the inputtest driver did not start:\n" << rig.Log();
  GTEST_SKIP() << "Xorg with the inputtest driver did not start:\n" << rig.Log();
}
