// Pasted and dropped images, stored beside the note by the digest of their
// pixels, and dropped notes that become relative links.
#include <gtest/gtest.h>

#include <unistd.h>

#include "clipboard_fixture.h"
#include "editor/note_clipboard.h"

namespace {

// Names of the entries in a folder, as NamesIn lists them.
std::vector<std::string> Files(const std::string& dir) { return NamesIn(dir); }

TEST_F(ClipboardTest, PastedImagesAreStoredByTheDigestOfTheirPixels) {
  Load("x");
  buffer->place_cursor(buffer->end());
  GdkPixbuf* image = Image(200);
  gtk_clipboard_set_image(clipboard, image);
  ASSERT_TRUE(Paste());
  std::string text = Save();
  // The expected shape is "x", then "![](.images/" (12 characters, ending at offset 13), a
  // 16-digit hex name (offsets 13 to 29), then ".png) " with its trailing blank.
  ASSERT_EQ(text.size(), std::string("x![](.images/0123456789abcdef.png) ").size()) << text;
  EXPECT_EQ(text.substr(0, 13), "x![](.images/");
  const std::string name = text.substr(13, 16);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  EXPECT_EQ(text.substr(29), ".png) ");
  // Exactly one file, named by the digest, lands in the .images folder beside the note.
  EXPECT_EQ(Files(dir / ".images"), std::vector<std::string>{name + ".png"});
  GdkPixbuf* stored = gdk_pixbuf_new_from_file((dir / ".images/" + name + ".png").c_str(), nullptr);
  ASSERT_NE(stored, nullptr);
  // The stored picture is read back from disk as a real PNG whose width is 5.
  EXPECT_EQ(gdk_pixbuf_get_width(stored), 5);
  g_object_unref(stored);

  // The same picture again: the same name and still one file.
  ASSERT_TRUE(Paste());
  // Pasting the same pixels reuses the name, so the second link matches the first and no file is
  // added.
  EXPECT_EQ(Save(), "x![](.images/" + name + ".png) ![](.images/" + name + ".png) ");
  EXPECT_EQ(Files(dir / ".images").size(), 1u);

  // Only the right edge differs: another name.
  GdkPixbuf* other = Image(201);
  gtk_clipboard_set_image(clipboard, other);
  ASSERT_TRUE(Paste());
  EXPECT_EQ(Files(dir / ".images").size(), 2u);
  g_object_unref(image);
  g_object_unref(other);
}

// Two images with the same pixels but different row padding must get the same name, while one
// differing only at its right edge must not.
TEST_F(ClipboardTest, ImageNamesDigestThePixelsNotTheRowPadding) {
  GdkPixbuf* a = Image(200, 0);
  GdkPixbuf* padded = Image(200, 0x77);
  GdkPixbuf* edge = Image(201, 0);
  // Five pixels of three bytes make 15 bytes per row; a larger rowstride means padding bytes exist
  // for the second image to fill differently.
  ASSERT_GT(gdk_pixbuf_get_rowstride(a), 5 * 3);  // the fixture has padding to ignore
  EXPECT_EQ(PastedImageName(a), PastedImageName(padded));
  EXPECT_NE(PastedImageName(a), PastedImageName(edge));
  // 20 characters: 16 hex digits plus ".png".
  EXPECT_EQ(PastedImageName(a).size(), 20u);
  for (GdkPixbuf* image : {a, padded, edge}) g_object_unref(image);
}

TEST_F(ClipboardTest, WithNoNoteOpenAPastedImageWritesNothing) {
  // The working directory moves into an empty temporary folder so that any write relative to it
  // would show up as cwd/.images; the old directory is restored at the end.
  TempDir cwd;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(cwd.path().c_str()), 0);
  // An empty document directory stands for no note being open.
  notebook.SetDocumentDirectory("");
  Load("( Nothing opened. )");
  Select(0, 3);
  GdkPixbuf* image = Image(1);
  gtk_clipboard_set_image(clipboard, image);
  EXPECT_FALSE(Paste(1000));
  // The selected text is not replaced either.
  EXPECT_EQ(Save(), "( Nothing opened. )");
  EXPECT_FALSE(PathExists(cwd / ".images"));
  EXPECT_FALSE(PathExists("/.images"));
  g_object_unref(image);
  ASSERT_EQ(chdir(previous), 0);
}

// Note links are made relative to the document directory Work, with spaces and parentheses
// percent-encoded in the target but kept in the label and the .md dropped from it; the .png file
// is copied into Work/.images under its pixel digest; a text file inserts nothing.
TEST_F(ClipboardTest, DroppedFilesBecomeImagesAndNoteLinks) {
  ASSERT_EQ(system(("mkdir -p '" + dir.path() + "/Work/Sub' '" + dir.path() + "/Other'").c_str()), 0);
  notebook.SetDocumentDirectory(dir / "Work");
  GdkPixbuf* image = Image(50);
  ASSERT_TRUE(gdk_pixbuf_save(image, (dir / "Other/photo.jpg.png").c_str(), "png", nullptr, nullptr));
  const std::string name = PastedImageName(image);
  g_object_unref(image);
  WriteFileText(dir / "Other/readme.txt", "not a picture");
  auto uri = [&](const std::string& path) {
    gchar* u = g_filename_to_uri((dir / path).c_str(), nullptr, nullptr);
    std::string s = u;
    g_free(u);
    return s;
  };
  struct {
    const char* file;
    std::string inserted;
  } cases[] = {
      {"Work/Sibling.md", "[Sibling](Sibling.md) "},
      {"Work/Sub/Deep note.md", "[Deep note](Sub/Deep%20note.md) "},
      {"Other/Plan (v2).md", "[Plan (v2)](../Other/Plan%20%28v2%29.md) "},
      {"Other/photo.jpg.png", "![](.images/" + name + ") "},
      {"Other/readme.txt", ""},
  };
  // Each dropped file yields its link followed by a blank.
  for (const auto& c : cases) EXPECT_EQ(DroppedFilesText(notebook, {uri(c.file)}), c.inserted) << c.file;
  EXPECT_TRUE(PathExists(dir / ("Work/.images/" + name)));
  // Several at once, in order; nothing without an open note.
  EXPECT_EQ(DroppedFilesText(notebook, {uri("Work/Sibling.md"), uri("Other/photo.jpg.png")}),
            "[Sibling](Sibling.md) ![](.images/" + name + ") ");
  notebook.SetDocumentDirectory("");
  EXPECT_EQ(DroppedFilesText(notebook, {uri("Work/Sibling.md")}), "");
}

// Clipboard getter: the user data is the null-terminated URI array handed to
// gtk_clipboard_set_with_data.
void SetUris(GtkClipboard*, GtkSelectionData* data, guint, gpointer uris) {
  gtk_selection_data_set_uris(data, static_cast<gchar**>(uris));
}

// A drop as the toolkit hands it to the view: uri-list data at a point.
TEST_F(ClipboardTest, ADropOfFilesInsertsAtThePointer) {
  ASSERT_EQ(system(("mkdir -p '" + dir.path() + "/Other'").c_str()), 0);
  WriteFileText(dir / "Other/Plan.md", "# Plan\n");
  GdkPixbuf* image = Image(70);
  ASSERT_TRUE(gdk_pixbuf_save(image, (dir / "Other/photo.png").c_str(), "png", nullptr, nullptr));
  g_object_unref(image);
  Load("first line\nsecond line\n");

  GtkWidget* view = GTK_WIDGET(notebook.gobj());
  GdkAtom uriList = gdk_atom_intern_static_string("text/uri-list");
  guint info = 0;
  // The view must accept text/uri-list; info is the value it registered, passed on with the
  // emitted signal.
  ASSERT_TRUE(gtk_target_list_find(gtk_drag_dest_get_target_list(view), uriList, &info));
  // Drops a file at the start of the second line.
  auto drop = [&](const std::string& file) {
    gchar* uri = g_filename_to_uri((dir / file).c_str(), nullptr, nullptr);
    gchar* uris[] = {uri, nullptr};
    // The toolkit's selection data, fetched through a selection of our own.
    GtkClipboard* carrier = gtk_clipboard_get(gdk_atom_intern_static_string("QL_TEST_DROP"));
    GtkTargetEntry target = {const_cast<gchar*>("text/uri-list"), 0, 0};
    // The array lives on this lambda's stack, which lasts long enough because wait_for_contents
    // runs the getter before returning.
    ASSERT_TRUE(gtk_clipboard_set_with_data(carrier, &target, 1, SetUris, nullptr, uris));
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(carrier, uriList);
    ASSERT_NE(data, nullptr);

    GdkRectangle at;
    Gtk::TextIter second = buffer->get_iter_at_line(1);
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), second.gobj(), &at);
    int x = 0, y = 0;
    // The point one pixel inside the first character of the second line, turned from buffer into
    // widget coordinates.
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, at.x + 1, at.y + 1, &x, &y);
    // Offered as a file manager offers files: as text too.
    GtkTargetEntry offered[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
                                target};
    GtkTargetList* list = gtk_target_list_new(offered, 3);
    // A drag begun from the view itself supplies a real drag context carrying the offered targets.
    GdkDragContext* context = gtk_drag_begin_with_coordinates(view, list, GDK_ACTION_COPY, 1, nullptr, x, y);
    gtk_target_list_unref(list);
    ASSERT_NE(context, nullptr);
    // The view asks for the files, not for their names as text.
    EXPECT_EQ(gtk_drag_dest_find_target(view, context, nullptr), uriList);
    // The data arrives by emitting the view's drop signal directly instead of moving a pointer.
    g_signal_emit_by_name(view, "drag-data-received", context, x, y, data, info, guint(GDK_CURRENT_TIME));
    RunUntilIdle();
    gtk_drag_cancel(context);
    gtk_selection_data_free(data);
    gtk_clipboard_clear(carrier);
    g_free(uri);
  };
  drop("Other/Plan.md");
  // The link goes in at the pointer, before the second line's text, relative to the note's
  // directory.
  EXPECT_EQ(Save(), "first line\n[Plan](Other/Plan.md) second line\n");

  // Into read-only text nothing goes, and no picture is written.
  notebook.set_editable(false);
  drop("Other/photo.png");
  drop("Other/Plan.md");
  EXPECT_EQ(Save(), "first line\n[Plan](Other/Plan.md) second line\n");
  // Nothing was inserted and no image was copied while the text was read-only.
  EXPECT_FALSE(PathExists(dir / ".images"));
  notebook.set_editable(true);
}

// "/n/AB" against "/n/A" shows that path components are compared whole, not as string prefixes; a
// trailing slash on the starting folder changes nothing.
TEST(RelativePathTest, ClimbsOnlyAsFarAsNeeded) {
  struct {
    const char *from, *to, *relative;
  } cases[] = {
      {"/n", "/n/a.md", "a.md"},
      {"/n/A", "/n/B/b.md", "../B/b.md"},
      {"/n/A/B", "/n/c.md", "../../c.md"},
      {"/n/AB", "/n/A/x.md", "../A/x.md"},
      {"/n/", "/n/A/x.md", "A/x.md"},
      {"/", "/x.md", "x.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativePath(c.from, c.to), c.relative) << c.from << " " << c.to;
}

}  // namespace
