/*
 * Runs CNoteIndex over real notes written under SNotesBase's base folder, with its database in the
 * cache folder, and checks it through the answers it delivers on the default main context. Started
 * sets the change and progress callbacks before Start and waits until Ready; Search and Found send
 * a query and turn the context until its callback runs, checking that it runs on the test's own
 * thread. The tests cover the first build's progress, note lists and backlinks, pickup of changes
 * made by other programs within two seconds, changes the program reports itself, renewed line
 * numbers, rebuilding a damaged database and silence once the index is destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "index/note_index.h"
#include "support/notes_base.h"

namespace {

using Clock = std::chrono::steady_clock;
using PathList = std::vector<std::string>;

// Turns the default main context, as a window's loop would, until `done`.
bool RunUntil(const std::function<bool()>& done, double seconds) {
  // The deadline is fixed once; done is checked before each turn, so a condition already true
  // returns at once without turning the context.
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    // A non-blocking turn returns false when nothing was ready; the 1 ms sleep keeps the wait from
    // spinning a core.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// Collects every path reported through on_changed and every progress report, in arrival order, for
// the tests to inspect.
class NoteIndexTest : public ::testing::Test, protected SNotesBase {
protected:
  // The callbacks are in place before Start so that no report from the first build is lost; if
  // Ready never comes the index is still returned, and the failed expectation marks the test.
  std::unique_ptr<CNoteIndex> Started() {
    auto index = std::make_unique<CNoteIndex>(base.path(), cache.path());
    index->on_changed = [this](const PathList& paths) { changed.insert(changed.end(), paths.begin(), paths.end()); };
    index->on_progress = [this](const CNoteIndex::SProgress& p) { progress.push_back(p); };
    index->Start();
    EXPECT_TRUE(RunUntil([&]() { return index->Ready(); }, 60));
    return index;
  }
  // The callback checks it runs on the thread that built the fixture, which is the test's thread;
  // results arrive only while RunUntil turns the context.
  SSearchResults Search(CNoteIndex& index, const std::string& typed) {
    bool answered = false;
    SSearchResults results;
    index.Search(typed, 0, [&](SSearchResults r) {
      EXPECT_EQ(std::this_thread::get_id(), main_thread);
      results = std::move(r);
      answered = true;
    });
    EXPECT_TRUE(RunUntil([&]() { return answered; }, 10)) << typed;
    return results;
  }
  // Sorted so that a comparison does not depend on the order in which the index ranks the notes.
  PathList Found(CNoteIndex& index, const std::string& typed) {
    PathList paths;
    for (const auto& note : Search(index, typed).notes) paths.push_back(note.path);
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // Set when the fixture is constructed, which happens on the thread that runs the test.
  const std::thread::id main_thread = std::this_thread::get_id();
  PathList changed;
  std::vector<CNoteIndex::SProgress> progress;
};

// Append mode changes the existing file in place, unlike the write-then-rename step below.
void Append(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::app);
  out << text;
}

}  // namespace

// 400 notes spread over seven folders plus Home.md make 401; note 123 lands in folder 123 % 7 = 4,
// and each of the 400 links to Home.md, so Backlinks must answer 400.
TEST_F(NoteIndexTest, FirstBuildReportsProgressAndAnswersOnTheMainLoop) {
  for (int i = 0; i < 400; ++i)
    Write("/Folder " + std::to_string(i % 7) + "/Note " + std::to_string(i) + ".md",
          "note " + std::to_string(i) + (i == 123 ? " with a needle\n" : "\n") + "[home](/Home.md)\n");
  Write("/Home.md", "home\n");
  auto index = Started();
  // The last report says ready; every earlier one names the total of 401, and its count of done
  // notes never falls and never passes the total.
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(progress.back().ready);
  size_t lastDone = 0;
  bool sawTotal = false;
  for (const auto& p : progress) {
    if (p.ready) continue;
    EXPECT_EQ(p.total, 401u);
    EXPECT_LE(p.done, p.total);
    EXPECT_GE(p.done, lastDone);
    lastDone = p.done;
    sawTotal = true;
  }
  EXPECT_TRUE(sawTotal);
  EXPECT_EQ(Found(*index, "needle"), PathList{"/Folder 4/Note 123.md"});

  bool answered = false;
  index->NotePaths([&](PathList paths) {
    EXPECT_EQ(paths.size(), 401u);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    answered = true;
  });
  ASSERT_TRUE(RunUntil([&]() { return answered; }, 10));
  answered = false;
  index->Backlinks("/Home.md", [&](std::vector<SBacklink> links) {
    EXPECT_EQ(links.size(), 400u);
    answered = true;
  });
  ASSERT_TRUE(RunUntil([&]() { return answered; }, 10));
}

// The steps run in order and each builds on the files the ones before it left.
TEST_F(NoteIndexTest, ChangesByOtherProgramsArriveWithinTwoSeconds) {
  Write("/Start.md", "start\n");
  TempDir outside;
  auto index = Started();
  const std::string b = base.path();
  struct {
    const char* what;
    std::function<void()> change;
    const char* query;
    PathList expected;
  } steps[] = {
      {"a new note", [&]() { Write("/New.md", "zebra\n"); }, "zebra", {"/New.md"}},
      {"a note written in place", [&]() { Append(b + "/New.md", "okapi\n"); }, "okapi", {"/New.md"}},
      {"a note replaced by a rename",
       [&]() {
         // Writes the new text beside the note and renames it over the note; the expected empty
         // result for both words together means the old word "zebra" must have left the index once
         // the replacement lands.
         Write("/New.md.tmp", "quagga\n");
         std::rename((b + "/New.md.tmp").c_str(), (b + "/New.md").c_str());
       },
       "quagga zebra", {}},
      {"a renamed note", [&]() { std::rename((b + "/New.md").c_str(), (b + "/Renamed.md").c_str()); }, "quagga",
       {"/Renamed.md"}},
      {"a new folder with a note", [&]() { Write("/Folder/Inside.md", "lemur\n"); }, "lemur", {"/Folder/Inside.md"}},
      {"a note in the new folder", [&]() { Write("/Folder/Second.md", "lemur too\n"); }, "lemur",
       {"/Folder/Inside.md", "/Folder/Second.md"}},
      {"a renamed folder", [&]() { std::rename((b + "/Folder").c_str(), (b + "/Moved").c_str()); }, "lemur",
       {"/Moved/Inside.md", "/Moved/Second.md"}},
      {"a note in the renamed folder", [&]() { Append(b + "/Moved/Inside.md", "ibex\n"); }, "ibex",
       {"/Moved/Inside.md"}},
      {"a folder moved out of the base",
       [&]() { std::rename((b + "/Moved").c_str(), (outside.path() + "/Moved").c_str()); }, "lemur", {}},
      {"a folder moved into the base",
       [&]() {
         // Built outside the base and moved in by one rename, so a whole tree with a nested folder
         // appears at once.
         const std::string made = outside.path() + "/Incoming";
         g_mkdir_with_parents((made + "/Deep").c_str(), 0755);
         WriteFileText(made + "/Deep/T.md", "tapir\n");
         std::rename(made.c_str(), (b + "/Incoming").c_str());
       },
       "tapir", {"/Incoming/Deep/T.md"}},
      {"a note in the moved-in folder", [&]() { Write("/Incoming/Deep/U.md", "tapir again\n"); }, "tapir",
       {"/Incoming/Deep/T.md", "/Incoming/Deep/U.md"}},
      {"a deleted note", [&]() { std::remove((b + "/Renamed.md").c_str()); }, "quagga", {}},
      {"a deleted folder",
       [&]() {
         // The notes go first because the folder must be empty to remove; Incoming itself stays,
         // empty of notes.
         std::remove((b + "/Incoming/Deep/T.md").c_str());
         std::remove((b + "/Incoming/Deep/U.md").c_str());
         g_rmdir((b + "/Incoming/Deep").c_str());
       },
       "tapir", {}},
  };
  // The clock starts before the change, so the two-second bound covers the change, the index's
  // pickup and the search round trips.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto start = Clock::now();
    step.change();
    PathList found;
    // Each change must be in the index within two seconds.
    RunUntil(
        [&]() {
          // Each turn sends a fresh search and waits for its answer; RunUntil's own result is not
          // checked, the expectations after it report a timeout.
          found = Found(*index, step.query);
          return found == step.expected;
        },
        2.0);
    EXPECT_EQ(found, step.expected);
    EXPECT_LE(std::chrono::duration<double>(Clock::now() - start).count(), 2.0);
  }
}

// After doing a change itself the program tells the index directly, and on_changed must report it
// within two seconds; a move reports both the old and the new path.
TEST_F(NoteIndexTest, TheProgramsOwnChangesAreReportedAtOnce) {
  Write("/Old.md", "wombat\n");
  auto index = Started();
  changed.clear();
  std::rename((base / "Old.md").c_str(), (base / "New.md").c_str());
  index->NoteMoved("/Old.md", "/New.md");
  ASSERT_TRUE(RunUntil([&]() { return changed.size() >= 2; }, 2.0));
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (PathList{"/New.md", "/Old.md"}));
  EXPECT_EQ(Found(*index, "wombat"), PathList{"/New.md"});

  changed.clear();
  Write("/New.md", "koala\n");
  index->NoteChanged("/New.md");
  ASSERT_TRUE(RunUntil([&]() { return !changed.empty(); }, 2.0));
  EXPECT_EQ(Found(*index, "koala"), PathList{"/New.md"});

  changed.clear();
  std::remove((base / "New.md").c_str());
  index->NoteRemoved("/New.md");
  ASSERT_TRUE(RunUntil([&]() { return !changed.empty(); }, 2.0));
  EXPECT_EQ(Found(*index, "koala"), PathList{});
}

TEST_F(NoteIndexTest, ResultsOfANoteThatChangesAreRenewedWithRightLines) {
  Write("/Shown.md", "one\ntwo\nthe needle\n");
  auto index = Started();
  auto shown = Search(*index, "needle");
  ASSERT_EQ(shown.notes.size(), 1u);
  ASSERT_EQ(shown.notes[0].lines[0].line, 3);

  // Another program adds lines above the match; the view hears of it
  // and asks again.
  changed.clear();
  Write("/Shown.md", "new\nnew\nnew\none\ntwo\nthe needle\n");
  // Waits until on_changed names the note, as a view would before asking again.
  ASSERT_TRUE(RunUntil([&]() { return std::find(changed.begin(), changed.end(), "/Shown.md") != changed.end(); }, 2.0));
  auto renewed = Search(*index, "needle");
  ASSERT_EQ(renewed.notes.size(), 1u);
  EXPECT_EQ(renewed.notes[0].lines[0].line, 6);
  EXPECT_EQ(renewed.notes[0].lines[0].text, "the needle");
}

// 300 notes of about 3000 bytes each give a database over 200000 bytes; the inner block destroys
// the first index so its file is closed before it is damaged.
TEST_F(NoteIndexTest, AnIndexDamagedInsideIsFoundAtStartAndBuiltAnew) {
  for (int i = 0; i < 300; ++i) Write("/n" + std::to_string(i) + ".md", std::string(3000, 'a' + i % 26) + " marmot\n");
  std::string file;
  {
    auto index = Started();
    file = index->File();
  }
  // Damage pages in the middle of the file, where a quick look at the
  // schema does not reach.
  std::string bytes;
  ASSERT_TRUE(ReadFileText(file, bytes));
  ASSERT_GT(bytes.size(), 200000u);
  // Overwrites 64 bytes at every 4096th byte between one third and two thirds of the file with a
  // fixed value, leaving its beginning intact.
  for (size_t at = bytes.size() / 3; at < bytes.size() * 2 / 3; at += 4096) bytes.replace(at, 64, std::string(64, '\x5a'));
  WriteFileText(file, bytes);

  // The damage notice goes to standard error, and a rebuilt index must again find all 300 notes.
  testing::internal::CaptureStderr();
  auto index = Started();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("INFO: The search index " + file + " is damaged"), std::string::npos) << file << "\n" << err;
  EXPECT_EQ(Found(*index, "marmot").size(), 300u);
}

// The index is destroyed right after the search is sent, when its inner block ends.
TEST_F(NoteIndexTest, NoAnswerArrivesAfterTheIndexIsGone) {
  for (int i = 0; i < 50; ++i) Write("/n" + std::to_string(i) + ".md", "bison\n");
  bool gone = false, answered = false;
  {
    CNoteIndex index(base.path(), cache.path());
    index.Start();
    index.Search("bison", 0, [&](SSearchResults) {
      EXPECT_FALSE(gone);
      answered = true;
    });
  }
  gone = true;
  // The predicate is never true, so the context turns for the full 0.3 seconds; a late answer
  // would run then and fail on gone.
  RunUntil([]() { return false; }, 0.3);
  (void)answered;  // it may have come before the index went, never after
}
