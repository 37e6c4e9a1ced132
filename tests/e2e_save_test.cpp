// The real binary keeps what the user writes on disk: while they keep
// writing, when the session ends under them, when another program touches
// the note without changing it, and when they type before the note shows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ink/drawing_payload.h"
#include "support/process.h"
#include "support/test_util.h"
#include "support/x_keyboard.h"
#include "support/rig_setup.h"
#include "support/xorg_rig.h"

namespace {

// Notes in the base's top folder, the configuration left out.
std::vector<std::string> Notes(const TempDir& dir) { return NamesIn(dir / "notesbase"); }

// Strokes in all the drawings of a note.
size_t StrokesIn(const std::string& note) {
  size_t strokes = 0;
  for (size_t at = note.find("![](ql:"); at != std::string::npos; at = note.find("![](ql:", at + 1)) {
    const size_t end = note.find(')', at);
    StrokeRecord record;
    if (end != std::string::npos && DecodeDrawingPayload(note.substr(at + 7, end - at - 7), record))
      strokes += record.strokes.size();
  }
  return strokes;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A stroke every 1.5 s for 30 s, with a real pen: the user never pauses
// for 5 s, and still every stroke is on disk within 20 s of being drawn,
// while the writing goes on.
TEST(SaveEndToEnd, WritingWithoutPauseReachesTheDiskWhileItGoesOn) {
  CXorgRig rig;
  RequireRig(rig);
  if (IsSkipped() || HasFatalFailure()) return;
  // The window is looked for on the rig's display, for this test only.
  struct SDisplay {
    std::string before = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    explicit SDisplay(const std::string& display) { setenv("DISPLAY", display.c_str(), 1); }
    ~SDisplay() { before.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", before.c_str(), 1); }
  } display(rig.Display());
  TempDir dir;
  LinkResources(dir);
  WriteFileText(dir / "notesbase/config.json",
                R"({"active_document": "/n.md", "colors": [{"r": 0, "g": 0, "b": 0}]})");
  WriteFileText(dir / "notesbase/n.md", "# Pen\n\nWrite here.\n\n\n\n\n\n\n\n\n\n");
  CProcessUnderTest app({{"QL_DEVEL", dir.path()}, {"DISPLAY", rig.Display()}});
  ASSERT_TRUE(WaitForTitle(app.pid(), "/n.md - Quillon", 30)) << app.Stderr();
  int wx, wy, w, h;
  ASSERT_TRUE(WindowGeometry(app.pid(), 5, wx, wy, w, h));
  usleep(1500000);

  CXorgRig::CDevice& pen = rig.Pen();
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> drawn;  // when each stroke was finished
  size_t mostOnDiskWhileWriting = 0;
  for (int i = 0; Seconds(start) < 30; ++i) {
    const double sx = wx + 300 + (i % 6) * 70, sy = wy + 240 + (i / 6 % 4) * 40;
    pen.Proximity(true, sx, sy);
    pen.Move(sx, sy, 0);
    pen.Sync();
    usleep(50000);
    pen.Button(1, true, sx, sy, 0.6);
    for (int step = 1; step <= 10; ++step) {
      pen.Move(sx + 6 * step, sy + (step % 2) * 6, 0.6);
      pen.Sync();
      usleep(5000);
    }
    pen.Button(1, false, sx + 60, sy, 0.6);
    pen.Proximity(false, sx + 60, sy);
    pen.Sync();
    drawn.push_back(Seconds(start));
    while (Seconds(start) < 1.5 * (i + 1)) usleep(20000);
    // Every stroke drawn 20 s ago or earlier is on disk by now.
    const size_t onDisk = StrokesIn(ReadFileText(dir / "notesbase/n.md"));
    mostOnDiskWhileWriting = std::max(mostOnDiskWhileWriting, onDisk);
    const double now = Seconds(start);
    size_t due = 0;
    while (due < drawn.size() && drawn[due] <= now - 20) ++due;
    EXPECT_GE(onDisk, due) << "at " << now << " s";
  }
  EXPECT_GE(mostOnDiskWhileWriting, 6u) << "strokes on disk before the writing stopped";
  ASSERT_TRUE(CloseWindowOf(app.pid(), 5));
  ASSERT_EQ(app.Wait(30), 0) << app.Stderr();
  EXPECT_EQ(StrokesIn(ReadFileText(dir / "notesbase/n.md")), drawn.size());
  EXPECT_NE(app.Stdout().find("autosave\n"), std::string::npos);
}

// The quillon binary on the test's display, with a note open and the
// keyboard in its editor.
class TypingEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(keyboard.Available()) << "no display with XTest";
    LinkResources(dir);
    WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md"})");
  }
  void Start(const std::string& note) {
    WriteFileText(dir / "notesbase/n.md", note);
    app = std::make_unique<CProcessUnderTest>(std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}});
    ASSERT_TRUE(WaitForTitle(app->pid(), "/n.md - Quillon", 30)) << app->Stderr();
    ASSERT_TRUE(keyboard.FocusAndClick(app->pid(), 600, 400, 5));
    keyboard.Chord({"Control_L", "End"});
  }
  std::string Note() { return ReadFileText(dir / "notesbase/n.md"); }

  TempDir dir;
  CXKeyboard keyboard;
  std::unique_ptr<CProcessUnderTest> app;
};

// A logout, `kill` or a closed terminal two seconds after typing: the
// typing is in the note and the configuration is written; the exit is a
// normal one.
TEST_F(TypingEndToEnd, TheSessionsEndKeepsTheTyping) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md", "mine": 1})");
    Start("# Note\n");
    keyboard.Type("typed before the end");
    usleep(2000000);
    ASSERT_EQ(kill(app->pid(), signal), 0);
    EXPECT_EQ(app->Wait(30), 0) << app->Stderr();
    EXPECT_EQ(Note(), "# Note\ntyped before the end");
    const std::string config = ReadFileText(dir / "notesbase/config.json");
    EXPECT_NE(config.find("\t\"active_document\" : \"/n.md\""), std::string::npos) << config;
    EXPECT_NE(config.find("\t\"mine\" : 1"), std::string::npos) << config;
  }
}

// `touch`, and the same bytes written again by a rename and in place, while
// an edit is unsaved: the edit stays in the window and reaches the file,
// and no conflict copy is made.
TEST_F(TypingEndToEnd, ANoteTouchedWithoutChangeKeepsTheUnsavedEdit) {
  Start("# Note\n");
  const std::string note = dir / "notesbase/n.md";
  keyboard.Type(" one");
  ASSERT_EQ(system(("touch '" + note + "'").c_str()), 0);
  usleep(1000000);
  keyboard.Type(" two");
  const std::string same = Note();
  ASSERT_EQ(system(("cp '" + note + "' '" + note + ".part' && touch -d '2001-01-01' '" + note + ".part' && mv '" +
                    note + ".part' '" + note + "'")
                       .c_str()),
            0);
  usleep(1000000);
  keyboard.Type(" three");
  WriteFileText(note, Note());
  usleep(1000000);
  ASSERT_TRUE(CloseWindowOf(app->pid(), 5));
  ASSERT_EQ(app->Wait(30), 0) << app->Stderr();
  EXPECT_EQ(same, "# Note\n") << "nothing saved between: the bytes were the first ones";
  EXPECT_EQ(Note(), "# Note\n one two three");
  EXPECT_EQ(Notes(dir), std::vector<std::string>{"n.md"});
  EXPECT_EQ(app->Stderr().find("changed by another program"), std::string::npos) << app->Stderr();
}

// Keys typed the moment the window appears, while a long note is still on
// its way, are all in the note once it is there.
TEST_F(TypingEndToEnd, KeysTypedAsTheWindowAppearsAreKept) {
  std::string note;
  for (int i = 0; i < 40000; ++i) note += "Line " + std::to_string(i) + " of a long note with **bold** words\n";
  WriteFileText(dir / "notesbase/n.md", note);
  app = std::make_unique<CProcessUnderTest>(std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}});
  // The editor has the keyboard from the start: no click needed.
  ASSERT_TRUE(keyboard.Focus(app->pid(), 600, 400, 30));
  keyboard.Type("typed early ", 40);
  ASSERT_TRUE(WaitForTitle(app->pid(), "/n.md - Quillon", 30)) << app->Stderr();
  usleep(500000);
  ASSERT_TRUE(CloseWindowOf(app->pid(), 5));
  ASSERT_EQ(app->Wait(30), 0) << app->Stderr();
  const std::string saved = Note();
  EXPECT_EQ(saved.substr(0, 40), ("typed early " + note).substr(0, 40));
  EXPECT_TRUE(saved == "typed early " + note) << "the rest of the note changed";
}

}  // namespace
