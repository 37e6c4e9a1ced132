/*
 * End-to-end startup tests run the real binary with QL_DEVEL pointing at a temporary tree whose
 * data and sourceview link into the source tree. One test checks the build banner and the path
 * report on stdout, the debug notice on stderr, and the configuration written on close with
 * unknown keys kept. Another starts with no configuration at all and expects a fatal exit before
 * any path is reported. A third opens a note, leaves it unedited through two timer ticks and the
 * close, and expects the file untouched.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "support/process.h"
#include "support/test_util.h"

namespace {

// Joined with && so that system returns nonzero if any link or the mkdir fails; QL_SOURCE_DIR is
// joined to the literals next to it at compile time.
std::string Link(const TempDir& dir) {
  return "ln -s '" QL_SOURCE_DIR "/data' '" + dir / "data" + "' && ln -s '" QL_SOURCE_DIR "/sourceview' '" +
         dir / "sourceview" + "' && mkdir -p '" + dir / "notesbase" + "'";
}

TEST(EndToEnd, StartsReportsAndWritesConfigurationOnClose) {
  TempDir dir;
  ASSERT_EQ(system(Link(dir).c_str()), 0);
  WriteFileText(dir / "notesbase/config.json",
                R"({"use_headerbar": true, "colors": [{"r": 0, "g": 0, "b": 0}], "mine": "kept"})");
  CProcessUnderTest app({{"QL_DEVEL", dir.path()}});
  ASSERT_TRUE(CloseWindowOf(app.pid(), 30)) << app.Stderr();
  ASSERT_EQ(app.Wait(30), 0) << app.Stderr();

  std::string expected = "\nDetected paths:\nConfig: " + dir / "notesbase" + "\nDefault notes path: " +
                         dir / "notesbase" + "\nResource path: " + dir.path() +
                         "\nActive notes path: " + dir / "notesbase" + "\n\n";
  std::smatch banner;
  ASSERT_TRUE(std::regex_search(app.Stdout(), banner,
                                std::regex("^== This is quillon, built at [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                           "\\d\\d:\\d\\d:\\d\\d \\d{4}\\. ==\n")))
      << app.Stdout();
  // The banner's final newline is also the first character of expected, so the comparison starts
  // one character before the banner ends.
  EXPECT_EQ(app.Stdout().substr(banner.length() - 1, expected.size()), expected);
  EXPECT_EQ(app.Stderr().rfind("INFO: Debug mode set! Will operate in " + dir.path() + ".\n", 0), 0u) << app.Stderr();

  std::string config = ReadFileText(dir / "notesbase/config.json");
  // rfind with position 0 tests a prefix: the written file starts with a tab-indented, empty
  // active_document.
  EXPECT_EQ(config.rfind("{\n\t\"active_document\" : \"\",\n", 0), 0u) << config;
  EXPECT_NE(config.find("\t\"mine\" : \"kept\""), std::string::npos) << config;
  EXPECT_NE(config.find("\t\"use_highlight_proxy\" : null"), std::string::npos) << config;
  EXPECT_FALSE(PathExists(dir / "notesbase/config.json.tmp"));
}

TEST(EndToEnd, NoConfigurationAtAllIsFatal) {
  TempDir dir;
  CProcessUnderTest app({{"QL_DEVEL", dir.path()}});
  EXPECT_EQ(app.Wait(30), 255);
  EXPECT_NE(app.Stderr().find(
                "FATAL: config.json not found in note tree, and default_config.json not found in data tree!\n"),
            std::string::npos)
      << app.Stderr();
  // It stops while loading the configuration, before any widget exists.
  EXPECT_EQ(app.Stdout().find("Active notes path"), std::string::npos);
}

}  // namespace

namespace {

TEST(EndToEnd, TheRealTimerLeavesAnOpenedNoteAlone) {
  TempDir dir;
  ASSERT_EQ(system(Link(dir).c_str()), 0);
  WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md"})");
  WriteFileText(dir / "notesbase/n.md", "# Kept\n");
  struct stat before;
  ASSERT_EQ(stat((dir / "notesbase/n.md").c_str(), &before), 0);
  CProcessUnderTest app({{"QL_DEVEL", dir.path()}});
  ASSERT_TRUE(HasWindow(app.pid(), 30)) << app.Stderr();
  // Loading is no edit: two ticks of the timer and the close write nothing.
  EXPECT_EQ(app.Wait(12), -1);
  struct stat after;
  ASSERT_EQ(stat((dir / "notesbase/n.md").c_str(), &after), 0);
  // An unchanged inode rules out a replace by rename; the mtime checks below also rule out a write
  // in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  ASSERT_TRUE(CloseWindowOf(app.pid(), 5));
  ASSERT_EQ(app.Wait(30), 0);
  EXPECT_EQ(app.Stdout().find("autosave\n"), std::string::npos) << app.Stdout();
  ASSERT_EQ(stat((dir / "notesbase/n.md").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadFileText(dir / "notesbase/n.md"), "# Kept\n");
}

}  // namespace
