#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "support/process.h"
#include "support/session_bus.h"
#include "support/test_util.h"

namespace {

// A second start hands its activation to the running instance, which shows
// its one window again rather than a second editor on the same notes.
TEST(EndToEnd, ASecondStartShowsTheSameWindow) {
  SessionBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(LinkResources(dir));
  WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md"})");
  WriteFileText(dir / "notesbase/n.md", "note");
  const std::map<std::string, std::string> env = {{"QL_DEVEL", dir.path()},
                                                  {"DBUS_SESSION_BUS_ADDRESS", bus.address}};
  CProcessUnderTest first(env);
  ASSERT_TRUE(HasWindow(first.pid(), 30)) << first.Stderr();

  CProcessUnderTest second(env);
  EXPECT_EQ(second.Wait(30), 0) << second.Stderr();
  EXPECT_EQ(second.Stdout().find("Detected paths"), std::string::npos) << second.Stdout();
  EXPECT_FALSE(HasWindow(second.pid(), 0));
  // Time for a window that would be built and mapped.
  usleep(1500 * 1000);
  EXPECT_EQ(WindowCount(first.pid()), 1);

  ASSERT_TRUE(CloseWindowOf(first.pid(), 10));
  EXPECT_EQ(first.Wait(30), 0) << first.Stderr();
  // The one window read the configuration once and built its editor once.
  const std::string& printed = first.Stdout();
  EXPECT_EQ(printed.find("Detected paths"), printed.rfind("Detected paths")) << printed;
}

}  // namespace
