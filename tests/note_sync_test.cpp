// Telling versions of a note's file apart, and what to do when the editor
// and the file changed: plain values, real files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/note_sync.h"
#include "support/test_util.h"

namespace {

using note_sync::EAction;
using note_sync::SFileIdentity;

// Each row pairs what the disk holds with whether the editor's text changed and whether a save
// (rather than a report of a change on disk) asks; a report never yields kWrite, and kEditorsText
// always yields kNothing because the disk already holds the editor's text.
TEST(NoteSync, DecisionTable) {
  using note_sync::EDisk;
  struct {
    const char* name;
    EDisk disk;
    bool editorChanged, saving;
    EAction action;
  } cases[] = {
      {"nothing changed, saving: nothing to write", EDisk::kKnown, false, true, EAction::kNothing},
      {"only the editor changed", EDisk::kKnown, true, true, EAction::kWrite},
      {"only the editor changed, reported", EDisk::kKnown, true, false, EAction::kNothing},
      {"another version, editor untouched, saving", EDisk::kOther, false, true, EAction::kReload},
      {"another version, editor untouched, reported", EDisk::kOther, false, false, EAction::kReload},
      {"both changed, at a save", EDisk::kOther, true, true, EAction::kConflict},
      {"both changed, reported", EDisk::kOther, true, false, EAction::kConflict},
      {"another program wrote the editor's text, at a save", EDisk::kEditorsText, true, true, EAction::kNothing},
      {"another program wrote the editor's text, reported", EDisk::kEditorsText, true, false, EAction::kNothing},
      {"deleted, editor untouched: not made again", EDisk::kGone, false, true, EAction::kNothing},
      {"deleted, editor changed: the save keeps the text", EDisk::kGone, true, true, EAction::kWrite},
      {"deleted, editor changed, only a report", EDisk::kGone, true, false, EAction::kNothing},
  };
  // The row's name is streamed into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(note_sync::Decide(c.disk, c.editorChanged, c.saving), c.action) << c.name;
}

// A new identity is only a new version when the bytes say so; the
// editor's text is serialised only when that is the question.
TEST(NoteSync, BytesDecideWhetherANewFileIsANewVersion) {
  using note_sync::EDisk;
  const std::string synced = "# Note\n\nsynced text\n", editor = "# Note\n\nsynced text and typing\n";
  // lastByte has the same length as synced and differs only in its final byte, so the comparison
  // has to look at every byte, not just the size or a prefix.
  const std::string other = "# Note\n\nfrom the phone\n", lastByte = "# Note\n\nsynced text\r";
  struct {
    const char* name;
    // A null disk pointer stands for an unreadable file; a null synced pointer means nothing has
    // been synced yet.
    const std::string* disk;
    const std::string* synced;
    EDisk expected;
    // Whether the editor callback should run; it runs only when a readable disk differs from the
    // synced bytes.
    bool asksEditor;
  } cases[] = {
      {"touched, or the same bytes renamed over", &synced, &synced, EDisk::kKnown, false},
      {"a sync tool wrote what the editor shows", &editor, &synced, EDisk::kEditorsText, true},
      {"another version", &other, &synced, EDisk::kOther, true},
      {"only the last byte differs", &lastByte, &synced, EDisk::kOther, true},
      {"unreadable", nullptr, &synced, EDisk::kOther, false},
      {"nothing synced yet, the editor's text", &editor, nullptr, EDisk::kEditorsText, true},
  };
  for (const auto& c : cases) {
    int asked = 0;
    // The callback counts its calls, so the test can see whether the editor's text was asked for
    // at all.
    const EDisk got = note_sync::CompareBytes(c.disk, c.synced, [&]() -> const std::string& {
      ++asked;
      return editor;
    });
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(asked > 0, c.asksEditor) << c.name;
  }
}

// The stamp adds 31 bytes; a 250-byte stem plus it would be 281, so it is cut to 224 for a 255
// limit (222 at attempt 2, whose " 2" adds two bytes); é takes 2 bytes, 111 of them 222 plus 31
// make 253 within 254, while 112 would make 255; 日 takes 3 (73 gives 250 within 251) and the emoji
// 4 (54 gives 247 within 250).
TEST(NoteSync, ConflictCopyNames) {
  std::tm when{};
  // std::tm counts years from 1900 and months from zero.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 31;
  when.tm_hour = 9;
  when.tm_min = 5;
  const std::string stamp = " (conflict 2026-01-31 09.05).md";  // 31 bytes
  // Repeats part n times.
  const auto times = [](const std::string& part, size_t n) {
    std::string text;
    while (n--) text += part;
    return text;
  };
  struct {
    std::string note;
    int attempt;
    size_t longest;
    std::string copy;
  } cases[] = {
      {"/Idea.md", 1, 255, "/Idea (conflict 2026-01-31 09.05).md"},
      {"/a/b c/Idea.md", 1, 255, "/a/b c/Idea (conflict 2026-01-31 09.05).md"},
      {"/Idea.md", 2, 255, "/Idea (conflict 2026-01-31 09.05 2).md"},
      {"/v1.2.md", 1, 255, "/v1.2 (conflict 2026-01-31 09.05).md"},
      {"/README", 1, 255, "/README (conflict 2026-01-31 09.05).md"},
      {"/dir.md/.md", 1, 255, "/dir.md/.md (conflict 2026-01-31 09.05).md"},
      // Names near the limit are shortened to fit, by whole characters,
      // and only the name: never the folders.
      {"/" + times("a", 250) + ".md", 1, 255, "/" + times("a", 224) + stamp},
      {"/" + times("a", 224) + ".md", 1, 255, "/" + times("a", 224) + stamp},
      {"/" + times("a", 250) + ".md", 2, 255, "/" + times("a", 222) + " (conflict 2026-01-31 09.05 2).md"},
      {"/" + times("\u00e9", 120) + ".md", 1, 254, "/" + times("\u00e9", 111) + stamp},
      {"/" + times("\u65e5", 80) + ".md", 1, 251, "/" + times("\u65e5", 73) + stamp},
      {"/" + times("\U0001F600", 60) + ".md", 1, 250, "/" + times("\U0001F600", 54) + stamp},
      {"/" + times("d", 200) + "/" + times("a", 250) + ".md", 1, 255,
       "/" + times("d", 200) + "/" + times("a", 224) + stamp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(note_sync::ConflictNotePath(c.note, when, c.attempt, c.longest), c.copy) << c.note;
  }
}

// ReadIdentity must change on every kind of change to the file, even when size and bytes hint
// otherwise.
TEST(NoteSync, IdentityTellsEveryKindOfChangeOnRealFiles) {
  TempDir dir;
  const std::string note = dir / "n.md";
  WriteFileText(note, "one");
  const SFileIdentity first = note_sync::ReadIdentity(note);
  ASSERT_TRUE(first.exists);
  // Reading twice with nothing changed must give equal identities.
  EXPECT_EQ(note_sync::ReadIdentity(note), first);

  // Same bytes, same size, only the time differs.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 1}};
  // The access time is left alone; only the modification time moves, to 1000 s and 1 ns.
  ASSERT_EQ(utimensat(AT_FDCWD, note.c_str(), times, 0), 0);
  const SFileIdentity touched = note_sync::ReadIdentity(note);
  EXPECT_NE(touched, first);

  // What a sync tool does: a new file renamed over the note, with the old
  // one's size and time.
  WriteFileText(dir / "n.md.sync", "two");
  // "two" has the same length as "one", and this time matches, so size and mtime alone cannot tell
  // the replacement apart.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "n.md.sync").c_str(), times, 0), 0);
  ASSERT_EQ(rename((dir / "n.md.sync").c_str(), note.c_str()), 0);
  const SFileIdentity renamed = note_sync::ReadIdentity(note);
  EXPECT_EQ(renamed.size, touched.size);
  EXPECT_EQ(renamed.mtime_ns, touched.mtime_ns);
  // Identities must differ even with equal size and mtime, because another file now sits at the
  // path.
  EXPECT_NE(renamed, touched);

  // A link is the file it names.
  ASSERT_EQ(symlink("n.md", (dir / "link.md").c_str()), 0);
  // The relative target resolves against the link's folder, and the identity is that of the file
  // it names.
  EXPECT_EQ(note_sync::ReadIdentity(dir / "link.md"), renamed);

  ASSERT_EQ(unlink(note.c_str()), 0);
  EXPECT_FALSE(note_sync::ReadIdentity(note).exists);
  // A missing file equals a default identity, so no other field keeps a value.
  EXPECT_EQ(note_sync::ReadIdentity(note), SFileIdentity());
}

}  // namespace
