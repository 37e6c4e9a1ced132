/*
 * Runs the built quillon binary with --search as a child process and checks its standard output,
 * standard error and exit status. The SearchCommand fixture, built on SNotesBase for the notes
 * folder and cache, points HOME and the XDG folders into temporary directories and the session bus
 * at a socket that does not exist. A search therefore reads nothing outside the test. Tests write
 * notes, run searches, and in some cases damage or lock the index that an earlier search left in
 * the cache folder.
 */
#include <gtest/gtest.h>
#include <glib.h>

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "ink/drawing_payload.h"
#include "support/notes_base.h"

namespace {

struct SRun {
  // status stays -1 when the child did not exit normally, for example when a signal killed it.
  int status = -1;
  std::string out, err;
};

// The real `quillon` with a home of its own, no display and no session
// bus: a search must need neither.
class SearchCommand : public ::testing::Test, protected SNotesBase {
protected:
  SRun Quillon(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    // The binary path goes first, as argv[0].
    args.insert(args.begin(), QL_BINARY);
    std::map<std::string, std::string> all = {
        {"HOME", home.path()},
        {"XDG_CACHE_HOME", cache.path()},
        {"XDG_CONFIG_HOME", home / "config"},
        {"XDG_DATA_HOME", home / "data"},
        {"XDG_DATA_DIRS", home / "none"},
        {"PATH", "/usr/bin:/bin"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home / "no-bus"},
    };
    // Values passed by a test override the defaults key by key.
    for (auto& [key, value] : env) all[key] = value;
    std::vector<std::string> pairs;
    for (auto& [key, value] : all) pairs.push_back(key + "=" + value);
    std::vector<char*> argv, envp;
    // argv and envp point into args and pairs, which must stay alive until g_spawn_sync returns.
    for (auto& a : args) argv.push_back(a.data());
    for (auto& p : pairs) envp.push_back(p.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    SRun run;
    gchar *out = nullptr, *err = nullptr;
    gint wait = 0;
    GError* error = nullptr;
    // With an explicit envp, the child inherits nothing from the test's environment, so only the
    // variables above are set.
    EXPECT_TRUE(g_spawn_sync(nullptr, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait,
                             &error));
    if (error) g_error_free(error);
    run.out = out ? out : "";
    run.err = err ? err : "";
    g_free(out);
    g_free(err);
    // WEXITSTATUS is meaningful only after a normal exit, hence the WIFEXITED check.
    if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
    return run;
  }
  SRun Search(std::vector<std::string> words) {
    // The flag and the notes base go in front of the search words.
    words.insert(words.begin(), {"--search", "--base", base.path()});
    return Quillon(words);
  }

  TempDir home;
};

std::string Drawing() {
  CStroke stroke;
  stroke.color[3] = 1;
  for (int i = 0; i < 20; ++i) stroke.Append(float(i), float(i), 2);
  // A 20-point diagonal stroke is encoded as an inline image, whose payload the search output is
  // expected to shorten.
  return "![](ql:" + EncodeDrawingPayload(50, 50, {stroke}) + ")";
}

}  // namespace

TEST_F(SearchCommand, PrintsEachMatchingLineAsGrepDoes) {
  Write("/Work/Ideas.md", "# Ideas\n\nA café " + Drawing() + " by the river\nnothing\nCAFE again\r\n");
  Write("/Café list.md", "first\nsecond\n");
  Write("/Other.md", "tea only\n");
  const SRun run = Search({"cafe"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The note named by the word first, with its path alone when no line
  // holds the word; then lines in file order, drawings shortened.
  EXPECT_EQ(run.out,
            "/Café list.md\n"
            "/Work/Ideas.md:3: A café ![](ql:…) by the river\n"
            "/Work/Ideas.md:5: CAFE again\n");
  EXPECT_EQ(run.err, "");

  const SRun both = Search({"river", "Again"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.out, "/Work/Ideas.md:3: A café ![](ql:…) by the river\n/Work/Ideas.md:5: CAFE again\n");
}

// Status 0 means a match and 1 means no match, including when only one of two words matches.
// Status 2 means a usage or base error, which prints an "Error: " line and nothing on standard
// output.
TEST_F(SearchCommand, ExitStatusSaysWhetherAnythingMatched) {
  Write("/a.md", "alpha\n");
  struct {
    std::vector<std::string> args;
    int status;
    const char* err;  // start of standard error, or "" when it must be empty
  } cases[] = {
      {{"--search", "--base", base.path(), "alpha"}, 0, ""},
      {{"--search", "--base", base.path(), "omega"}, 1, ""},
      {{"--search", "--base", base.path(), "alpha", "omega"}, 1, ""},
      {{"--search", "--base", base.path()}, 2, "Error: "},
      {{"--search", "alpha", "--base"}, 2, "Error: "},
      {{"--search", "--base", base / "missing", "alpha"}, 2, "Error: "},
      {{"--search", "--base", base / "a.md", "alpha"}, 2, "Error: "},
  };
  for (const auto& c : cases) {
    const SRun run = Quillon(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty expected prefix means standard error must be entirely empty.
    if (*c.err) {
      EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    if (c.status != 0) {
      EXPECT_EQ(run.out, "");
    }
  }
}

TEST_F(SearchCommand, UsesTheWindowsNotesBase) {
  // QL_DEVEL: the base is the tree's notesbase, as for the window.
  TempDir tree;
  g_mkdir_with_parents((tree / "notesbase/Sub").c_str(), 0755);
  g_mkdir_with_parents((tree / "data").c_str(), 0755);
  // The tree needs the default configuration as well as the notes folder.
  WriteFileText(tree / "data/default_config.json", ReadFileText(QL_SOURCE_DIR "/data/default_config.json"));
  WriteFileText(tree / "notesbase/Sub/Dev.md", "heron\n");
  SRun run = Quillon({"--search", "heron"}, {{"QL_DEVEL", tree.path()}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "/Sub/Dev.md:1: heron\n");

  // The configuration's "base_path".
  Write("/Configured.md", "heron\n");
  g_mkdir_with_parents((home / "config/quillon").c_str(), 0755);
  // Without QL_DEVEL, the base comes from config.json under XDG_CONFIG_HOME.
  WriteFileText(home / "config/quillon/config.json", "{ \"base_path\" : \"" + base.path() + "\" }");
  run = Quillon({"--search", "heron"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "/Configured.md:1: heron\n");
}

TEST_F(SearchCommand, BringsTheIndexUpToDateFirst) {
  Write("/a.md", "one\n");
  ASSERT_EQ(Search({"one"}).out, "/a.md:1: one\n");
  Write("/a.md", "inserted\nabove\none\n");
  Write("/b.md", "one more\n");
  std::string out = Search({"one"}).out;
  // Matches in different notes may come in either order.
  EXPECT_TRUE(out == "/a.md:3: one\n/b.md:1: one more\n" || out == "/b.md:1: one more\n/a.md:3: one\n") << out;
  // A deleted note must drop out of the results on the next search.
  std::remove(File("/a.md").c_str());
  EXPECT_EQ(Search({"one"}).out, "/b.md:1: one more\n");
}

TEST_F(SearchCommand, ADamagedIndexIsRebuiltWithANote) {
  Write("/a.md", "alpha\n");
  ASSERT_EQ(Search({"alpha"}).status, 0);
  // In the cache folder, never in the base.
  GDir* dir = g_dir_open((cache / "quillon").c_str(), 0, nullptr);
  ASSERT_TRUE(dir);
  std::string index;
  while (const char* name = g_dir_read_name(dir))
    if (g_str_has_suffix(name, ".sqlite")) index = cache / "quillon/" + name;
  g_dir_close(dir);
  ASSERT_FALSE(index.empty());
  // The index is overwritten with bytes that are not a database. The search must still succeed and
  // report the rebuild with an "INFO: " line on standard error.
  WriteFileText(index, std::string(10000, '\x01'));
  const SRun run = Search({"alpha"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "/a.md:1: alpha\n");
  EXPECT_EQ(run.err.rfind("INFO: ", 0), 0u) << run.err;
}

TEST_F(SearchCommand, SearchesTheNotesThemselvesWhileAWindowHoldsTheIndex) {
  Write("/a.md", "alpha\n");
  ASSERT_EQ(Search({"alpha"}).status, 0);
  GDir* dir = g_dir_open((cache / "quillon").c_str(), 0, nullptr);
  ASSERT_TRUE(dir);
  std::string index;
  while (const char* name = g_dir_read_name(dir))
    if (g_str_has_suffix(name, ".sqlite")) index = cache / "quillon/" + name;
  g_dir_close(dir);

  // Another process writes the index for as long as the search runs.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(index.c_str(), &writer), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock and holds it until the rollback after the search.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Write("/a.md", "alpha changed\n");
  Write("/b.md", "alpha new\n");
  const SRun run = Search({"alpha"});
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  EXPECT_EQ(run.status, 0);
  // The changed and new notes are found although the index could not be updated, so the search
  // read the note files themselves.
  EXPECT_EQ(run.out, "/a.md:1: alpha changed\n/b.md:1: alpha new\n");
  EXPECT_EQ(run.err.rfind("INFO: ", 0), 0u) << run.err;
}
