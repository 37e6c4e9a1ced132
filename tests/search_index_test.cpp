/*
 * Tests the note index end to end on a real folder of notes. Each case writes Markdown files under
 * the fixture's base, brings a SQLite index in the cache folder up to date with CIndexUpdater, and
 * queries it with note_search::Search. Queries are checked for case, accent and width folding, for
 * matches inside text without spaces, for several words and quoted phrases, and for the ranking of
 * file-name hits and result limits. Other cases cover updates that read only changed files,
 * results built from each note's current text rather than the indexed copy, where the index file
 * lives, recovery from a damaged or foreign database, and a long-lived reader seeing another
 * connection's writes.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <sqlite3.h>

#include "index/index_database.h"
#include "index/index_updater.h"
#include "index/note_index.h"
#include "index/note_search.h"
#include "index/text_fold.h"
#include "ink/drawing_payload.h"
#include "support/notes_base.h"

namespace {

// The base folder of notes and the cache folder come from SNotesBase. Each helper opens a new
// CIndexDatabase on every call, so state carries between calls only through the index file on
// disk.
class SearchIndex : public ::testing::Test, protected SNotesBase {
protected:
  // Every helper passes this canonical form of the base path, both to name the index file and to
  // open and update it.
  std::string Base() const { return CNoteIndex::Canonical(base.path()); }
  std::string IndexFile() const { return CIndexDatabase::FileFor(cache.path(), Base()); }

  // Brings the index up to date and searches, as the command line does.
  SSearchResults Find(const std::string& typed) {
    // Updating before each search makes the results reflect files written since the last call.
    // Tests that want a stale index call note_search::Search directly instead.
    CIndexDatabase db(IndexFile(), Base());
    CIndexUpdater(db, Base()).Update();
    return note_search::Search(db, Base(), typed);
  }
  // Returns the paths the update reported as changed, including deleted and moved-away notes,
  // sorted so tests can compare them against a fixed list.
  std::vector<std::string> Update() {
    CIndexDatabase db(IndexFile(), Base());
    auto changed = CIndexUpdater(db, Base()).Update();
    std::sort(changed.begin(), changed.end());
    return changed;
  }
  static std::vector<std::string> Paths(const SSearchResults& results) {
    std::vector<std::string> paths;
    for (const auto& note : results.notes) paths.push_back(note.path);
    return paths;
  }
  // Search results come in rank order; sorting lets cases that don't test ranking compare as sets.
  static std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

using PathList = std::vector<std::string>;

// Builds a drawing link of one opaque 30-point stroke on a 120 by 40 canvas, so its encoded
// payload is long enough for the substrings taken from it below.
std::string Drawing() {
  CStroke stroke;
  stroke.color[3] = 1;
  for (int i = 0; i < 30; ++i) stroke.Append(float(i * 3), float(i % 7), 2);
  return "![](ql:" + EncodeDrawingPayload(120, 40, {stroke}) + ")";
}

}  // namespace

TEST_F(SearchIndex, FindsWordsWhateverTheirCaseAndAccents) {
  Write("/Cafe.md", "Un café au lait\n");
  Write("/Upper.md", "AT THE CAFE\n");
  Write("/Decomposed.md", "un cafe\xCC\x81 noir\n");
  Write("/Street.md", "Die Straße\n");
  Write("/Wide.md", "ＡＢＣ wide\n");
  Write("/Other.md", "cake and coffee\n");
  // The same word is spelled three ways: lowercase with an accent, uppercase without, and in
  // decomposed form. Each query below must find all three and nothing else.
  const PathList cafes{"/Cafe.md", "/Decomposed.md", "/Upper.md"};
  struct {
    const char* query;
    PathList expected;
  } cases[] = {
      {"cafe", cafes},       {"CAFÉ", cafes},           {"Café", cafes},           {"cafe\xCC\x81", cafes},
      {"strasse", {"/Street.md"}}, {"STRASSE", {"/Street.md"}}, {"abc", {"/Wide.md"}}, {"ｃａｆｅ", cafes},
      {"coffee", {"/Other.md"}}, {"tea", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(Paths(Find(c.query))), c.expected) << c.query;
}

TEST_F(SearchIndex, FindsPartsOfWordsInTextWithoutSpaces) {
  Write("/Japanese.md", "今日は日本語のテキストを書きました\n");
  Write("/Chinese.md", "中文笔记和数据库索引\n");
  Write("/Korean.md", "한국어 메모\n");
  Write("/Kana.md", "がっこう\n");
  Write("/Latin.md", "a quick xylophone\n");
  // The last row shows that characters present in a note but not adjacent in that order match
  // nothing. か not finding がっこう shows that the two kana are kept apart.
  struct {
    const char* query;
    PathList expected;
  } cases[] = {
      // One and two characters are below what trigrams find.
      {"日本", {"/Japanese.md"}},   {"本語", {"/Japanese.md"}},   {"語", {"/Japanese.md"}},
      {"日本語のテ", {"/Japanese.md"}}, {"笔记", {"/Chinese.md"}}, {"数据库索引", {"/Chinese.md"}},
      {"한국", {"/Korean.md"}},     {"が", {"/Kana.md"}},         {"か", {}},
      {"ylo", {"/Latin.md"}},       {"xy", {"/Latin.md"}},        {"q", {"/Latin.md"}},
      {"日文", {}},                 {"本日", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(Paths(Find(c.query))), c.expected) << c.query;
}

TEST_F(SearchIndex, SeveralWordsFindNotesHoldingAllOfThem) {
  Write("/Work/Ideas.md", "garden plans\nbudget for the garden\n");
  Write("/Work/Budget.md", "budget only\n");
  Write("/Garden.md", "garden only\n");
  Write("/Both.md", "the garden\n\n\nand then the budget, 日本\n");
  struct {
    const char* query;
    PathList expected;
  } cases[] = {
      {"garden budget", {"/Both.md", "/Work/Ideas.md"}},
      {"budget garden", {"/Both.md", "/Work/Ideas.md"}},
      {"garden budget 日本", {"/Both.md"}},
      {"garden 日", {"/Both.md"}},
      // A folder's name counts as part of a note's path.
      {"work garden", {"/Work/Ideas.md"}},
      {"ideas budget", {"/Work/Ideas.md"}},
      {"\"garden plans\"", {"/Work/Ideas.md"}},
      {"\"then the budget\"", {"/Both.md"}},
      {"garden zzz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sorted(Paths(Find(c.query))), c.expected) << c.query;

  // Each line holding one of the words, in file order.
  auto results = Find("garden budget");
  // The two matching notes may come in either order, so the note is picked by its path.
  const auto& both = results.notes[0].path == "/Both.md" ? results.notes[0] : results.notes[1];
  ASSERT_EQ(both.lines.size(), 2u);
  EXPECT_EQ(both.lines[0].line, 1);
  EXPECT_EQ(both.lines[1].line, 4);
  EXPECT_EQ(results.line_count, 4u);
  EXPECT_EQ(results.match_count, 5u);
  EXPECT_EQ(results.note_count, 2u);
}

TEST_F(SearchIndex, AHitInTheFileNameRanksFirst) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "orchid orchid orchid\n";
  Write("/Greenhouse.md", many);
  Write("/Plants/Orchid care.md", "water weekly\n");
  Write("/Short.md", "a short note with one orchid among other words\n");
  for (int i = 0; i < 8; ++i) Write("/Other " + std::to_string(i) + ".md", "tulips and roses\n");
  auto results = Find("orchid");
  // The note named after the word comes before notes whose text holds it, even one holding it 120
  // times. Its result lists no lines, since only the name matched.
  ASSERT_EQ(Paths(results), (PathList{"/Plants/Orchid care.md", "/Greenhouse.md", "/Short.md"}));
  EXPECT_TRUE(results.notes[0].in_name);
  EXPECT_TRUE(results.notes[0].lines.empty());
  EXPECT_FALSE(results.notes[1].in_name);

  // A limit keeps the best notes and says how many there are.
  CIndexDatabase db(IndexFile(), Base());
  // The fourth argument caps the notes returned. note_count still counts all three matching notes,
  // and complete turns false.
  auto limited = note_search::Search(db, Base(), "orchid", 1);
  ASSERT_EQ(Paths(limited), PathList{"/Plants/Orchid care.md"});
  EXPECT_FALSE(limited.complete);
  EXPECT_EQ(limited.note_count, 3u);
}

TEST_F(SearchIndex, DrawingPayloadsAreNeverMatchedNorShown) {
  const std::string drawing = Drawing();
  // Strips the 7-character "![](ql:" prefix and the closing parenthesis, leaving only the encoded
  // payload.
  const std::string payload = drawing.substr(7, drawing.size() - 8);
  const std::string visible = "before after weather vane";
  Write("/Sketch.md", "before " + drawing + " after\nweather" + drawing + "vane\n");
  // Any piece of the payload, long or short.
  for (const std::string& piece : {payload.substr(0, 12), payload.substr(20, 6), payload.substr(payload.size() - 9),
                                   payload.substr(3, 2), payload.substr(40, 1), std::string("ql:") + payload.substr(0, 4)}) {
    // A piece that folds to something also present in the visible words would rightly match, so
    // only pieces absent from the text are checked.
    if (text_fold::Fold(visible).find(text_fold::Fold(piece)) != std::string::npos) continue;  // also in the text
    EXPECT_EQ(Paths(Find(piece)), PathList{}) << piece;
  }
  Write("/Prose.md", "The link starts with ![](ql: and that is text.\n");
  // The words on either side of a drawing do not join across it.
  EXPECT_EQ(Paths(Find("weathervane")), PathList{});
  // The same characters written as prose are still indexed and found.
  EXPECT_EQ(Paths(Find("ql:")), PathList{"/Prose.md"});

  auto results = Find("after vane");
  ASSERT_EQ(Paths(results), PathList{"/Sketch.md"});
  ASSERT_EQ(results.notes[0].lines.size(), 2u);
  // Shown lines replace each payload with an ellipsis but keep the link's opening and closing.
  EXPECT_EQ(results.notes[0].lines[0].text, "before ![](ql:…) after");
  EXPECT_EQ(results.notes[0].lines[1].text, "weather![](ql:…)vane");
}

TEST_F(SearchIndex, ReadsOnlyWhatChangedAndDropsVanishedNotes) {
  Write("/a.md", "alpha\n");
  Write("/b.md", "beta\n");
  Write("/Folder/c.md", "gamma\n");
  Write("/notes.txt", "alpha, not a note\n");
  Write("/.hidden/d.md", "alpha in a hidden folder\n");
  // Only .md files count and dot-folders are skipped, so notes.txt and .hidden/d.md are never
  // reported.
  EXPECT_EQ(Update(), (PathList{"/Folder/c.md", "/a.md", "/b.md"}));
  // A second update with nothing touched reports no changes.
  EXPECT_EQ(Update(), PathList{});

  // The same size and a new modification time; a new inode through a rename.
  Write("/a.md", "ALPHA\n");
  // The rewrite keeps a.md's size, so its change shows only through the new modification time; the
  // access time is left alone. b.md gets same-size text through a rename, which gives it a new
  // inode.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
  utimensat(AT_FDCWD, File("/a.md").c_str(), times, 0);
  Write("/b.tmp", "betb\n");
  std::rename(File("/b.tmp").c_str(), File("/b.md").c_str());
  EXPECT_EQ(Update(), (PathList{"/a.md", "/b.md"}));
  EXPECT_EQ(Paths(Find("betb")), PathList{"/b.md"});

  std::remove(File("/a.md").c_str());
  std::rename(File("/Folder").c_str(), File("/Moved").c_str());
  // A folder rename reports its note under both the old and the new path. The deleted a.md is
  // reported too.
  EXPECT_EQ(Update(), (PathList{"/Folder/c.md", "/Moved/c.md", "/a.md"}));
  // alpha now remains only in notes.txt and the hidden folder, which were never indexed.
  EXPECT_EQ(Paths(Find("alpha")), PathList{});
  EXPECT_EQ(Paths(Find("gamma")), PathList{"/Moved/c.md"});
}

TEST_F(SearchIndex, ResultsComeFromTheNotesCurrentText) {
  Write("/Note.md", "one\ntwo\nneedle here\n");
  Write("/Gone.md", "needle\n");
  Write("/Changed.md", "needle\n");
  ASSERT_EQ(Paths(Find("needle")).size(), 3u);

  // Edits the index has not seen yet: three lines above the match, a note
  // that no longer holds the word, a note deleted.
  Write("/Note.md", "new\nnew\nnew\none\ntwo\nthe needle here\n");
  Write("/Changed.md", "no longer\n");
  std::remove(File("/Gone.md").c_str());
  CIndexDatabase db(IndexFile(), Base());
  // This search runs without an update, so the index still lists the old files.
  auto stale = note_search::Search(db, Base(), "needle");
  // Gone.md and Changed.md no longer hold the word on disk, so they drop out and are not counted.
  ASSERT_EQ(Paths(stale), PathList{"/Note.md"});
  EXPECT_EQ(stale.note_count, 1u);
  ASSERT_EQ(stale.notes[0].lines.size(), 1u);
  EXPECT_EQ(stale.notes[0].lines[0].line, 6);
  EXPECT_EQ(stale.notes[0].lines[0].text, "the needle here");
  ASSERT_EQ(stale.notes[0].lines[0].ranges.size(), 1u);
  // Ranges are offsets into the shown line; the four characters of "the " put the match at 4.
  EXPECT_EQ(stale.notes[0].lines[0].ranges[0].start, 4u);

  // And once the index has seen them, the same.
  auto fresh = Find("needle");
  ASSERT_EQ(Paths(fresh), PathList{"/Note.md"});
  EXPECT_EQ(fresh.notes[0].lines[0].line, 6);
}

TEST_F(SearchIndex, KeepsItsFileOutsideTheBase) {
  Write("/a.md", "alpha\n");
  Write("/Sub/b.md", "beta\n");
  ASSERT_EQ(Paths(Find("alpha")), PathList{"/a.md"});
  // Lists the base folder to show that indexing adds no file or folder beside the notes.
  GDir* dir = g_dir_open(base.path().c_str(), 0, nullptr);
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(dir)) names.push_back(name);
  g_dir_close(dir);
  EXPECT_EQ(Sorted(names), (PathList{"Sub", "a.md"}));
  EXPECT_TRUE(PathExists(IndexFile()));
  // rfind with position 0 tests for a prefix. The index file sits directly in the cache folder,
  // and its name starts with index-.
  EXPECT_EQ(IndexFile().rfind(cache.path() + "/index-", 0), 0u);
  // One index per base.
  EXPECT_NE(CIndexDatabase::FileFor(cache.path(), Base() + "/Sub"), IndexFile());
}

TEST_F(SearchIndex, ADamagedOrForeignIndexIsMovedAsideAndBuiltAnew) {
  Write("/a.md", "alpha\n");
  ASSERT_EQ(Paths(Find("alpha")), PathList{"/a.md"});
  // A copy of a working index file, restored before each damage so every case starts from the same
  // good state.
  std::string good;
  ASSERT_TRUE(ReadFileText(IndexFile(), good));
  // Opens the file as a plain SQLite database and runs one statement on it, ignoring any error.
  auto foreign = [](const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  struct {
    const char* name;
    std::function<void(const std::string&)> damage;
  } cases[] = {
      {"garbage", [](const std::string& file) { WriteFileText(file, std::string(8192, 'x')); }},
      {"truncated header", [&](const std::string& file) { WriteFileText(file, good.substr(0, 50)); }},
      {"another program's database",
       [&](const std::string& file) {
         std::remove(file.c_str());
         // Removing the file first makes SQLite create a new database that holds only an unrelated
         // table.
         foreign(file, "CREATE TABLE songs(title TEXT)");
       }},
      {"another base's index",
       [&](const std::string& file) { foreign(file, "UPDATE meta SET value = '/elsewhere' WHERE key = 'base'"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes any write-ahead log beside the index, so the restored file is the whole database and
    // no leftover log can change it.
    std::remove((IndexFile() + "-wal").c_str());
    WriteFileText(IndexFile(), good);
    c.damage(IndexFile());
    // Recovery is reported on stderr, captured here so its message can be checked.
    testing::internal::CaptureStderr();
    auto results = Find("alpha");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Paths(results), PathList{"/a.md"});
    // The message starts with INFO: and names the file the damaged index was moved to.
    EXPECT_EQ(err.rfind("INFO: ", 0), 0u) << err;
    EXPECT_NE(err.find(IndexFile() + ".damaged"), std::string::npos) << err;
    EXPECT_TRUE(PathExists(IndexFile() + ".damaged"));
  }
}

TEST_F(SearchIndex, AReaderSeesWhatAnotherConnectionWrote) {
  Write("/a.md", "alpha\n");
  // The reader is opened before any index is written and is kept across both updates.
  CIndexDatabase reader(IndexFile(), Base());
  {
    CIndexDatabase writer(IndexFile(), Base());
    CIndexUpdater(writer, Base()).Update();
  }
  // The reader keeps what it looked up, as typing asks for it again and
  // again, until the index changes.
  ASSERT_EQ(Paths(note_search::Search(reader, Base(), "alpha beta")), PathList{});
  ASSERT_EQ(Paths(note_search::Search(reader, Base(), "alpha")), PathList{"/a.md"});
  Write("/b.md", "alpha beta\n");
  Write("/a.md", "gamma\n");
  {
    CIndexDatabase writer(IndexFile(), Base());
    CIndexUpdater(writer, Base()).Update();
  }
  // After the second update the reader's answers follow the new index: alpha now lives only in
  // b.md.
  EXPECT_EQ(Paths(note_search::Search(reader, Base(), "alpha beta")), PathList{"/b.md"});
  EXPECT_EQ(Paths(note_search::Search(reader, Base(), "alpha")), PathList{"/b.md"});
  // Candidates for the one word list one note, so a.md's old entry is gone from what the reader
  // looks up.
  EXPECT_EQ(reader.Candidates({"alpha"}).size(), 1u);
}
