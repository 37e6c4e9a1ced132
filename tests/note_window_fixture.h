// The main window over a temporary notes base, for the tests of the open
// note against the disk and other programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "support/gui_util.h"
#include "support/test_util.h"

class NoteWindowTest : public ::testing::Test {
protected:
  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;

  void TearDown() override {
    if (window) window->FinishSave();
  }
  void Note(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(system(("mkdir -p \"$(dirname '" + tree.Notes(path) + "')\"").c_str()), 0);
    WriteFileText(tree.Notes(path), bytes);
  }
  std::string Disk(const std::string& path) { return ReadFileText(tree.Notes(path)); }
  ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(tree.Notes(path).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // The window on `config`, quietly, once its first note is open.
  void StartWindow(const std::string& config) {
    tree.WriteConfig(config);
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
  }
  Glib::RefPtr<Gsv::Buffer> Buffer() { return window->Notebook().SourceBuffer(); }
  std::string Text() { return Buffer()->get_text(Buffer()->begin(), Buffer()->end(), true); }
  // The notes in the base's top folder, but the configuration.
  std::vector<std::string> Files() { return NamesIn(tree.Notes()); }
  static std::string Label(Gtk::InfoBar& bar) {
    auto children = dynamic_cast<Gtk::Container*>(bar.get_content_area())->get_children();
    auto* label = children.empty() ? nullptr : dynamic_cast<Gtk::Label*>(children[0]);
    return label ? label->get_text() : "";
  }
};
