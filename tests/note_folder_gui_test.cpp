// The open note's folder follows it through renames and moves: pasted
// pictures, dropped-note links and export work in its new folder, and a
// note moved to another folder brings the pictures it shows.
#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"
#include "editor/note_clipboard.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

class NoteFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    tree.WriteConfig(R"({"active_document": "/n.md"})");
    for (const char* folder : {"/.images", "/C", "/C/.images", "/E"})
      ASSERT_EQ(mkdir(tree.Notes(folder).c_str(), 0755), 0);
    WriteFileText(tree.Notes("/.images/old.png"), "OLD PICTURE");
    WriteFileText(tree.Notes("/.images/clash.png"), "MINE");
    WriteFileText(tree.Notes("/C/.images/clash.png"), "THEIRS");
    WriteFileText(tree.Notes("/other.md"), "other");
    WriteFileText(tree.Notes("/p.md"), "![](.images/old.png)\n");
    WriteFileText(tree.Notes("/n.md"), "# Note\n![](.images/old.png) and ![](.images/clash.png)\n");
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(window->OpenNotePath(), "/n.md");
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    window.reset();
    ::testing::internal::GetCapturedStdout();
  }

  CNavigationView& Nav() { return window->NavigationView(); }
  Gtk::TreeModel::Path TopRow(const std::string& notePath) {
    auto rows = Nav().Store()->children();
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if (Nav().RowPath(it) == notePath) return Nav().Store()->get_path(it);
    ADD_FAILURE() << notePath << " not in the tree";
    return Gtk::TreeModel::Path();
  }
  // Drops a top-level row onto a top-level folder.
  bool Drop(const std::string& notePath, const std::string& folder) {
    Gtk::TreeModel::Path dest = TopRow(folder);
    dest.push_back(0);
    ::testing::internal::CaptureStdout();
    const bool moved = Nav().MoveRow(TopRow(notePath), dest);
    ::testing::internal::GetCapturedStdout();
    RunUntilIdle();
    return moved;
  }
  // Pastes a picture of one colour; the name it is stored under.
  std::string PastePicture(guint32 rgba) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 6, 6);
    gdk_pixbuf_fill(image, rgba);
    const std::string name = PastedImageName(image);
    GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(window->Notebook().gobj()), GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_image(clipboard, image);
    g_object_unref(image);
    auto buffer = window->Notebook().SourceBuffer();
    buffer->place_cursor(buffer->end());
    ::testing::internal::CaptureStdout();
    g_signal_emit_by_name(window->Notebook().gobj(), "paste-clipboard");
    RunUntil([] { return PendingPastes() == 0; });
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(buffer->get_text().raw().find("![](.images/" + name + ")"), std::string::npos);
    return name;
  }
  std::string DroppedLink(const std::string& notePath) {
    gchar* uri = g_filename_to_uri(tree.Notes(notePath).c_str(), nullptr, nullptr);
    std::string text = DroppedFilesText(window->Notebook(), {uri});
    g_free(uri);
    return text;
  }
  std::string Problem() {
    auto* dialog = Nav().ProblemDialog();
    return dialog && dialog->get_visible() ? std::string(dialog->property_secondary_text().get_value()) : "";
  }

  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;
};

TEST_F(NoteFolderTest, TheNotesFolderFollowsItAndItsPicturesComeAlong) {
  // Moved into another folder: the pictures it shows come too, except one
  // whose name the folder already uses for another picture.
  const std::string first = PastePicture(0x2040a0ff);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(Drop("/n.md", "/C"));
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(window->OpenNotePath(), "/C/n.md");
  EXPECT_EQ(window->Notebook().DocumentDirectory(), tree.Notes("/C"));
  EXPECT_EQ(ReadFileText(tree.Notes("/C/.images/old.png")), "OLD PICTURE");
  EXPECT_EQ(ReadFileText(tree.Notes("/C/.images/" + first)), ReadFileText(tree.Notes("/.images/" + first)));
  EXPECT_EQ(ReadFileText(tree.Notes("/C/.images/clash.png")), "THEIRS");
  EXPECT_NE(warnings.find("clash.png"), std::string::npos) << warnings;
  EXPECT_NE(Problem().find("\u201c.images/clash.png\u201d"), std::string::npos) << Problem();
  EXPECT_EQ(Problem().find("old.png"), std::string::npos) << Problem();
  // The originals stay for the notes left behind.
  for (const std::string& name : {std::string("old.png"), std::string("clash.png"), first})
    EXPECT_TRUE(PathExists(tree.Notes("/.images/" + name))) << name;
  EXPECT_EQ(ReadFileText(tree.Notes("/.images/clash.png")), "MINE");
  // The note's text is what it was: no link was rewritten.
  EXPECT_NE(ReadFileText(tree.Notes("/C/n.md")).find("![](.images/clash.png)"), std::string::npos);

  const std::string second = PastePicture(0x30c060ff);
  EXPECT_TRUE(PathExists(tree.Notes("/C/.images/" + second)));
  EXPECT_FALSE(PathExists(tree.Notes("/.images/" + second)));

  // Its folder renamed.
  Nav().OnNameEdited(TopRow("/C").to_string(), "D");
  RunUntilIdle();
  EXPECT_EQ(window->OpenNotePath(), "/D/n.md");
  EXPECT_EQ(window->Notebook().DocumentDirectory(), tree.Notes("/D"));
  const std::string third = PastePicture(0xc03030ff);
  EXPECT_TRUE(PathExists(tree.Notes("/D/.images/" + third)));
  EXPECT_EQ(DroppedLink("/other.md"), "[other](../other.md) ");

  // Its folder moved into another: everything in it went along.
  ASSERT_TRUE(Drop("/D", "/E"));
  EXPECT_EQ(window->OpenNotePath(), "/E/D/n.md");
  EXPECT_EQ(window->Notebook().DocumentDirectory(), tree.Notes("/E/D"));
  const std::string fourth = PastePicture(0x10f0f0ff);
  EXPECT_TRUE(PathExists(tree.Notes("/E/D/.images/" + fourth)));
  for (const std::string& name : {std::string("old.png"), first, second, third})
    EXPECT_TRUE(PathExists(tree.Notes("/E/D/.images/" + name))) << name;
  EXPECT_EQ(DroppedLink("/other.md"), "[other](../../other.md) ");

  // Saved where it now lives, and read back with its pictures' links.
  EXPECT_TRUE(window->SaveDocument());
  const std::string saved = ReadFileText(tree.Notes("/E/D/n.md"));
  for (const std::string& name : {first, second, third, fourth})
    EXPECT_NE(saved.find("![](.images/" + name + ")"), std::string::npos) << name;
}

// A note that is not open moves with its pictures too.
TEST_F(NoteFolderTest, ANoteNotOpenBringsItsPicturesToo) {
  ::testing::internal::CaptureStdout();
  window->OpenDocument("");
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(Drop("/p.md", "/E"));
  EXPECT_EQ(ReadFileText(tree.Notes("/E/.images/old.png")), "OLD PICTURE");
  EXPECT_EQ(Problem(), "");
  EXPECT_EQ(window->OpenNotePath(), "");
  EXPECT_EQ(window->Notebook().DocumentDirectory(), "");
}

}  // namespace
