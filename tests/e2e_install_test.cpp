// `cmake --install` puts down everything the program needs, and the
// installed program finds it through XDG_DATA_DIRS, the way a package runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/process.h"
#include "support/test_util.h"

namespace {

TEST(Installed, RunsFromItsPrefixWithItsOwnNameAndIcon) {
  TempDir root;
  const std::string prefix = root / "usr";
  ASSERT_EQ(system(("cmake --install '" QL_BUILD_DIR "' --prefix '" + prefix + "' >/dev/null").c_str()), 0);
  for (const char* file : {
           "bin/quillon",
           "share/quillon/data/stylesheet.css",
           "share/quillon/data/default_config.json",
           "share/quillon/data/toolbar.glade",
           "share/quillon/data/preferences.glade",
           "share/quillon/data/icons/pick-color-symbolic.svg",
           "share/quillon/data/icons/ql-eraser-symbolic.symbolic.png",
           "share/quillon/data/fonts",
           "share/quillon/sourceview/quillon.xml",
           "share/quillon/sourceview/markdown.lang",
           "share/quillon/sourceview/markdown-basic.lang",
           "share/applications/org.quillon.Quillon.desktop",
           "share/metainfo/org.quillon.Quillon.metainfo.xml",
           "share/icons/hicolor/scalable/apps/org.quillon.Quillon.svg",
           "share/icons/hicolor/symbolic/apps/org.quillon.Quillon-symbolic.svg",
       })
    EXPECT_TRUE(PathExists(prefix + "/" + file)) << file;
  // The desktop's files live where the desktop looks, not among ours.
  EXPECT_FALSE(PathExists(prefix + "/share/quillon/data/org.quillon.Quillon.desktop"));

  unsetenv("QL_DEVEL");
  const std::string home = root / "home";
  CProcessUnderTest app({{"HOME", home},
                         {"XDG_CONFIG_HOME", ""},
                         {"XDG_DATA_HOME", ""},
                         {"XDG_DATA_DIRS", root / "elsewhere:" + prefix + "/share:/usr/share"}},
                        prefix + "/bin/quillon");
  ASSERT_TRUE(HasWindow(app.pid(), 30)) << app.Stderr();
  // The name desktops tie the window to its entry and icon by.
  EXPECT_EQ(WindowClass(app.pid(), 5), "org.quillon.Quillon/Org.quillon.Quillon");
  EXPECT_TRUE(HasWindowIcon(app.pid(), 5));
  ASSERT_TRUE(CloseWindowOf(app.pid(), 5));
  ASSERT_EQ(app.Wait(30), 0) << app.Stderr();
  EXPECT_NE(app.Stdout().find("Resource path: " + prefix + "/share/quillon\n"), std::string::npos) << app.Stdout();
  // The installation's default configuration was read: its notes folder
  // was made in the home folder.
  EXPECT_TRUE(PathExists(home + "/.local/share/quillon")) << app.Stdout();
  EXPECT_EQ(app.Stderr().find("CRITICAL"), std::string::npos) << app.Stderr();
  EXPECT_EQ(app.Stderr().find("WARNING"), std::string::npos) << app.Stderr();
}

}  // namespace
