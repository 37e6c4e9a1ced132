// Where the window looks for its catalogues: the build's when run from the
// tree, the prefix's once installed wherever that prefix is.
#include <gtest/gtest.h>

#include <string>

#include "app/translations.h"
#include "support/test_util.h"

TEST(TranslationsTest, CataloguesAreFoundBesideTheBuildOrInThePrefix) {
  TempDir dir;
  const std::string build = dir / "build", prefix = dir / "opt/quillon";
  const std::string libexec = prefix + "/" QL_LIBEXEC_RELATIVE, locale = prefix + "/" QL_LOCALEDIR_RELATIVE;
  ASSERT_EQ(system(("mkdir -p '" + build + "/locale' '" + build + "/tests' '" + libexec + "'").c_str()), 0);

  struct {
    const char* what;
    bool devel;
    std::string program, folder;
  } table[] = {
      {"the window program in the build", true, build + "/quillon-window", build + "/locale"},
      {"a test in the build's tests", true, build + "/tests/german_gui_test", build + "/tests/../locale"},
      // Installed, without its catalogues yet: the configured folder.
      {"installed, no locale folder", false, libexec + "/quillon-window", QL_LOCALEDIR},
      // The build's folder is never taken outside the tree.
      {"the build's program, not devel", false, build + "/quillon-window", QL_LOCALEDIR},
      {"devel, but no build beside it", true, dir / "elsewhere/quillon-window", QL_LOCALEDIR},
      {"no program known", false, "", QL_LOCALEDIR},
  };
  for (const auto& row : table) EXPECT_EQ(CatalogueFolder(row.devel, row.program), row.folder) << row.what;

  ASSERT_EQ(system(("mkdir -p '" + locale + "'").c_str()), 0);
  EXPECT_EQ(CatalogueFolder(false, libexec + "/quillon-window"), locale);
  // Run from the tree the build's catalogues win over an installed copy.
  EXPECT_EQ(CatalogueFolder(true, build + "/quillon-window"), build + "/locale");
}
