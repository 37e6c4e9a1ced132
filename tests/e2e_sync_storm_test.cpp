// The real binary under a sync storm: another process replaces the open
// note by a rename (or appends to it) every 300 ms for 20 s while the user
// types 60 words, or types nothing. Every word ends in the note or in the
// one conflict copy; with nothing typed no copy is made and the window
// shows the newest version; "Keep mine" and "Take theirs" lose nothing.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_util.h"
#include "support/x_keyboard.h"

namespace {

const int kPeriodMs = 300, kStormMs = 20000;

// What the writer puts in version `n` of the note.
std::string Replacement(int n) { return "# Shared\n\nversion " + std::to_string(n) + " from the other machine\n"; }
std::string LogLine(int n) { return "log line " + std::to_string(n) + " from the other program\n"; }
const char kFirst[] = "# Shared\n\nwritten here first\n";
// The note as the writer leaves it.
std::string Newest(bool append) {
  if (!append) return Replacement(kStormMs / kPeriodMs);
  std::string text = kFirst;
  for (int n = 1; n * kPeriodMs <= kStormMs; ++n) text += LogLine(n);
  return text;
}

// The other program: a process of its own that rewrites the note every
// 300 ms for 20 s, replacing it through a rename or appending a line.
class CWriter {
public:
  CWriter(const std::string& note, bool append) {
    child = fork();
    if (child != 0) return;
    const std::string part = note + ".part";
    for (int n = 1; n * kPeriodMs <= kStormMs; ++n) {
      if (append) {
        const std::string line = LogLine(n);
        int fd = open(note.c_str(), O_WRONLY | O_APPEND);
        if (fd >= 0) {
          if (write(fd, line.data(), line.size()) != ssize_t(line.size())) _exit(2);
          close(fd);
        }
      } else {
        const std::string text = Replacement(n);
        int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) _exit(2);
        close(fd);
        if (rename(part.c_str(), note.c_str()) != 0) _exit(2);
      }
      usleep(kPeriodMs * 1000);
    }
    _exit(0);
  }
  ~CWriter() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  // Waits for the writer to finish; its exit status.
  int Wait() {
    int status = -1;
    waitpid(child, &status, 0);
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  pid_t child = -1;
};

// 60 distinct words of alternating consonants and vowels, which the
// writer's text cannot contain.
std::vector<std::string> Words() {
  const std::string consonants = "bdfgklmnprstvz", vowels = "aeiou";
  std::vector<std::string> words;
  for (int i = 0; words.size() < 60; ++i) {
    std::string word;
    for (int k = 0, n = i * 7 + 3; k < 3; ++k, n /= 5) word += std::string(1, consonants[size_t(n + i) % 14]) + vowels[size_t(n) % 5];
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

// The base of the tests below, each with its own parameters.
class SyncStormEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(keyboard.Available()) << "no display with XTest";
    ASSERT_NO_FATAL_FAILURE(LinkResources(dir));
    WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md"})");
    WriteFileText(Note(), kFirst);
    app = std::make_unique<CProcessUnderTest>(std::map<std::string, std::string>{{"QL_DEVEL", dir.path()}});
    ASSERT_TRUE(WaitForTitle(app->pid(), "/n.md - Quillon", 30)) << app->Stderr();
    ASSERT_TRUE(keyboard.FocusAndClick(app->pid(), 600, 400, 5));
    keyboard.Chord({"Control_L", "End"});
  }
  std::string Note() { return dir / "notesbase/n.md"; }
  // The note's files but the note itself: its conflict copies.
  std::vector<std::string> Copies() {
    std::vector<std::string> names;
    if (DIR* d = opendir((dir / "notesbase").c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name[0] != '.' && name != "config.json" && name != "n.md") names.push_back(name);
      }
      closedir(d);
    }
    return names;
  }
  // Types the words during the storm, about one every 300 ms.
  std::vector<std::string> TypeWords() {
    std::vector<std::string> words = Words();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < words.size(); ++i) {
      keyboard.Type(" " + words[i], 10);
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300 * (i + 1))) usleep(5000);
    }
    return words;
  }
  // The words found in none of the note's files, and the copies made.
  size_t Lost(const std::vector<std::string>& words, std::string* where = nullptr) {
    std::string all = ReadFileText(Note());
    for (const std::string& copy : Copies()) all += "\n" + ReadFileText(dir / "notesbase/" + copy);
    size_t lost = 0;
    for (const std::string& word : words) lost += all.find(word) == std::string::npos;
    if (where) *where = all;
    return lost;
  }
  void Close() {
    ASSERT_TRUE(CloseWindowOf(app->pid(), 5));
    ASSERT_EQ(app->Wait(30), 0) << app->Stderr();
  }

  TempDir dir;
  CXKeyboard keyboard;
  std::unique_ptr<CProcessUnderTest> app;
};

// 60 words typed through the storm: each is in the note or in the one
// copy; once the user pauses, the window shows the other program's
// version. Then the user chooses: "Keep mine" puts their version over the
// note and keeps the other program's in the copy; "Take theirs" leaves the
// note as the other program wrote it and every word in the copy. One
// choice with each writer.
struct STypingCase {
  bool append, keep;
};
class TypingThroughTheStorm : public SyncStormEndToEnd, public ::testing::WithParamInterface<STypingCase> {};

TEST_P(TypingThroughTheStorm, EveryWordIsKeptAndTheChoiceLosesNothing) {
  const bool append = GetParam().append, keep = GetParam().keep;
  CWriter writer(Note(), append);
  usleep(500000);
  const std::vector<std::string> words = TypeWords();
  ASSERT_EQ(writer.Wait(), 0);
  // Keep mine after the pause, when the copy took the last words and the
  // window the note's version; Take theirs before it ends.
  usleep(keep ? 4500000 : 1000000);
  EXPECT_EQ(ReadFileText(Note()), Newest(append)) << "nothing written over the other program's version";
  keyboard.Chord({"Alt_L", keep ? "k" : "t"});  // "Keep mine" or "Take theirs"
  usleep(1000000);
  std::string files;
  const size_t lost = Lost(words, &files);
  const std::vector<std::string> copies = Copies();
  std::printf("%s writer: %zu conflict copies, %zu of %zu words lost\n", append ? "appending" : "replacing",
              copies.size(), lost, words.size());
  RecordProperty("conflict_copies", int(copies.size()));
  RecordProperty("lost_words", int(lost));
  EXPECT_EQ(lost, 0u) << files;
  ASSERT_EQ(copies.size(), 1u);
  const std::string copy = dir / "notesbase/" + copies[0];
  const std::string mine = keep ? ReadFileText(Note()) : ReadFileText(copy);
  for (const std::string& word : words) EXPECT_NE(mine.find(word), std::string::npos) << word;
  EXPECT_EQ(ReadFileText(keep ? copy : Note()), Newest(append));
  // The window shows the version chosen and is in step with the note.
  keyboard.Chord({"Control_L", "End"});
  keyboard.Type(" end");
  Close();
  EXPECT_EQ(ReadFileText(Note()), (keep ? mine : Newest(append)) + " end");
  EXPECT_EQ(ReadFileText(copy), keep ? Newest(append) : mine);
  EXPECT_EQ(Copies().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Writers, TypingThroughTheStorm,
                         ::testing::Values(STypingCase{false, true}, STypingCase{true, false}),
                         [](const ::testing::TestParamInfo<STypingCase>& info) {
                           return std::string(info.param.append ? "AppendingThenTakeTheirs" : "ReplacingThenKeepMine");
                         });

// Nothing typed: no copy, and the window shows the newest version, which
// the next key goes into.
class IdleThroughTheStorm : public SyncStormEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(IdleThroughTheStorm, NoCopyIsMadeAndTheNewestIsShown) {
  const bool append = GetParam();
  CWriter writer(Note(), append);
  ASSERT_EQ(writer.Wait(), 0);
  usleep(1000000);
  keyboard.Chord({"Control_L", "End"});
  keyboard.Type(" end");
  Close();
  EXPECT_EQ(ReadFileText(Note()), Newest(append) + " end");
  EXPECT_TRUE(Copies().empty());
  EXPECT_EQ(app->Stderr().find("changed by another program"), std::string::npos) << app->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Writers, IdleThroughTheStorm, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Appending" : "Replacing";
                         });

}  // namespace
