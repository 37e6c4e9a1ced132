// Cut, copy and paste with drawings, other programs on the clipboard, and
// pasted or dropped images.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <signal.h>

#include <cstring>
#include <functional>

#include "drawing/bound_drawing.h"
#include "document/document_format.h"
#include "editor/note_clipboard.h"
#include "editor/notebook.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

// Builds a 120 by 80 drawing of `strokes` opaque strokes and returns its serialized link. Each
// stroke has ten points, and stroke s sits s pixels lower than stroke 0; stroke 0 runs from (10,
// 20) to (55, 47). The colour's first channel is `hue`, so links made with different hues or
// stroke counts differ.
std::string DrawingLink(float hue, int strokes = 2) {
  CDrawingModel drawing;
  drawing.Resize(120, 80, 0, 0);
  for (int s = 0; s < strokes; ++s) {
    CStroke stroke;
    stroke.color[0] = hue;
    stroke.color[3] = 1;
    for (int i = 0; i < 10; ++i) stroke.Append(10.0f + 5 * i, 20.0f + 3 * i + s, 2.5f);
    drawing.AddStroke(stroke, true, 0, 0);
  }
  return drawing.Serialize();
}

// An RGB image whose rows are padded; `edge` colours its rightmost column,
// `padding` fills the bytes past the last pixel of each row.
GdkPixbuf* Image(guint8 edge, guint8 padding = 0) {
  // A 5 by 4 RGB image without alpha at 8 bits per channel. Its row stride may be wider than the
  // 15 bytes of pixels, and the test of the image names relies on that.
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 4);
  const int stride = gdk_pixbuf_get_rowstride(image);
  guint8* pixels = gdk_pixbuf_get_pixels(image);
  std::memset(pixels, padding, size_t(stride) * 4);
  // Pixel bytes are 40x + 10y + c; for example x = 3, y = 2, c = 1 gives 141. Only the rightmost
  // column takes `edge`, so two images made with different edges differ in those pixels alone.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c) pixels[y * stride + x * 3 + c] = x == 4 ? edge : guint8(40 * x + 10 * y + c);
  return image;
}

// Lists the names in `dir`, leaving out any that start with a dot, which also drops "." and "..".
// The order is readdir's. The list is empty when the folder cannot be opened.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Runs a program while the loop serves the clipboard; its standard output.
std::string RunServing(std::vector<std::string> args, const std::string& input = "") {
  // argv points into the strings of `args`, which is taken by value so `data()` is writable and
  // lives until the spawn is done. The toolkit needs the list to end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid pid;
  int in = -1, out = -1;
  GError* error = nullptr;
  // Both standard input and output are piped. The child is not reaped automatically, so the
  // waitpid below collects it. If the spawn fails, the failure is recorded and the result is
  // empty.
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                                &in, &out, nullptr, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return "";
  }
  // The whole input goes in one write, then stdin is closed so the child sees end of input.
  if (!input.empty() && write(in, input.data(), input.size()) != ssize_t(input.size())) ADD_FAILURE();
  close(in);
  // The read must not block. The child asks this process for the clipboard, and this process
  // answers only while its main loop runs, so a blocking read would wait forever.
  fcntl(out, F_SETFL, O_NONBLOCK);
  std::string result;
  char chunk[65536];
  // Output is read for at most ten seconds.
  gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  for (;;) {
    ssize_t n = read(out, chunk, sizeof chunk);
    if (n > 0) {
      result.append(chunk, size_t(n));
      continue;
    }
    // Zero means end of output. A negative result means nothing is ready yet, and the loop then
    // serves one round of events.
    if (n == 0 || g_get_monotonic_time() > end) break;
    // Runs one main-loop round without blocking; if nothing was dispatched, it sleeps a
    // millisecond so the loop does not spin.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  g_spawn_close_pid(pid);
  return result;
}

// Another program holding the clipboard: xclip serves `bytes` as `type`
// until it goes, answering through the X server, so the editor's requests
// are answered only as the main loop runs.
class ForeignClipboard {
public:
  // `-quiet` keeps xclip in the foreground, so `pid` is the process that owns the clipboard. `-t`
  // makes it serve `type` as the target; without it, xclip serves text.
  ForeignClipboard(GtkClipboard* clipboard, const std::string& bytes, const std::string& type = "") {
    gtk_clipboard_clear(clipboard);  // no excerpt of ours left to answer first
    std::vector<std::string> args = {"xclip", "-quiet", "-i", "-selection", "clipboard"};
    if (!type.empty()) args.insert(args.end(), {"-t", type});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int in = -1;
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &pid, &in, nullptr, nullptr, nullptr)) {
      ADD_FAILURE() << "xclip did not start";
      return;
    }
    // xclip takes the clipboard once it has read its input to the end, which the close marks.
    if (write(in, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ADD_FAILURE();
    close(in);
    // Waits up to five seconds until the clipboard reports text, or the named target, as
    // available. `serving` stays false if it never does.
    serving = RunUntil(
        [&] {
          return type.empty() ? gtk_clipboard_wait_is_text_available(clipboard)
                              : gtk_clipboard_wait_is_target_available(clipboard, gdk_atom_intern(type.c_str(), FALSE));
        },
        5000);
    EXPECT_TRUE(serving) << "xclip does not serve the clipboard";
  }
  // SIGCONT goes first. A process stopped by Hang does not act on SIGTERM until it is continued,
  // and waitpid would otherwise block.
  ~ForeignClipboard() {
    // `pid` stays 0 when xclip did not start, and then there is nothing to stop.
    if (pid <= 0) return;
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    g_spawn_close_pid(pid);
  }
  // A program that hangs: it holds the clipboard and answers nothing.
  void Hang() { kill(pid, SIGSTOP); }
  // The stopped xclip continues and answers the requests queued meanwhile.
  void Resume() { kill(pid, SIGCONT); }

  // Whether xclip was seen serving the clipboard within the wait.
  bool serving = false;

private:
  // Zero until the spawn succeeds.
  GPid pid = 0;
};

// Encodes the image as PNG and copies the bytes into a string, so the toolkit's buffer can be
// freed here.
std::string PngBytes(GdkPixbuf* image) {
  gchar* data = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(image, &data, &size, "png", nullptr, nullptr);
  std::string bytes(data, size);
  g_free(data);
  return bytes;
}

class ClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The document directory is the temporary folder, so pasted pictures go to its `.images`
    // folder.
    notebook.Initialise(QL_SOURCE_DIR, false);
    notebook.SetDocumentDirectory(dir.path());
    window.add(notebook);
    window.show_all();
    // Lets the window be realized before the buffer and the view's clipboard are taken.
    RunUntilIdle();
    buffer = notebook.SourceBuffer();
    clipboard = gtk_widget_get_clipboard(GTK_WIDGET(notebook.gobj()), GDK_SELECTION_CLIPBOARD);
  }
  // Loading is outside undo, so after it the view has nothing to undo; the cut test relies on this
  // after undoing the cut.
  void Load(const std::string& bytes) {
    buffer->begin_not_undoable_action();
    EmptyBuffer(buffer);
    Gtk::TextIter start = buffer->begin();
    DeserializeNote(buffer, start, bytes);
    buffer->end_not_undoable_action();
    RunUntilIdle();
  }
  // The serialized buffer; Paste compares it to tell whether anything changed.
  std::string Save() { return SerializeNote(buffer, buffer->begin(), buffer->end()); }
  // `insert` is where the cursor ends and `bound` the other end, so a selection can be made in
  // either direction.
  void Select(int insert, int bound) {
    buffer->select_range(buffer->get_iter_at_offset(insert), buffer->get_iter_at_offset(bound));
  }
  // Whatever the handler prints goes to `printed`; cut and copy print "cut or copy".
  void Emit(const char* signal) {
    ::testing::internal::CaptureStdout();
    g_signal_emit_by_name(notebook.gobj(), signal);
    printed = ::testing::internal::GetCapturedStdout();
  }
  // Pastes and waits for the buffer to change.
  bool Paste(int milliseconds = 5000) {
    // Returns false when the buffer is unchanged after `milliseconds`, so a paste that inserts
    // nothing counts as failed.
    std::string before = Save();
    Emit("paste-clipboard");
    return RunUntil([&] { return Save() != before; }, milliseconds);
  }
  // Counts child anchors whose first widget is a drawing, walking the buffer one character at a
  // time.
  int Drawings() {
    int count = 0;
    for (auto it = buffer->begin(); it != buffer->end(); ++it)
      if (auto anchor = it.get_child_anchor())
        if (!anchor->get_widgets().empty() && IsBoundDrawing(anchor->get_widgets().front())) ++count;
    return count;
  }

  TempDir dir;
  Gtk::Window window;
  CNotebook notebook;
  Glib::RefPtr<Gsv::Buffer> buffer;
  GtkClipboard* clipboard = nullptr;
  std::string printed;
};

TEST_F(ClipboardTest, CopyAndPasteInsideTheEditorKeepTheDrawings) {
  // Two drawings with different hues and stroke counts, so their links differ.
  const std::string a = DrawingLink(0.1f), b = DrawingLink(0.8f, 3);
  const std::string note = "one " + a + " two\n" + b + "three";
  Load(note);
  Select(0, buffer->get_char_count());
  Emit("copy-clipboard");
  EXPECT_EQ(printed, "cut or copy\n");

  // The private target carries the storage links themselves.
  GtkSelectionData* data =
      gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("text/quillon-markdown"));
  // The private target returns the selected text exactly, storage links included.
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                        size_t(gtk_selection_data_get_length(data))),
            note);
  gtk_selection_data_free(data);

  // Pasted at the end, the note appears twice, with two new drawings, and the cursor ends after
  // the pasted text.
  buffer->place_cursor(buffer->end());
  ASSERT_TRUE(Paste());
  EXPECT_EQ(Save(), note + note);
  EXPECT_EQ(Drawings(), 4);
  EXPECT_EQ(buffer->get_insert()->get_iter(), buffer->end());
  // The paste is one step, drawings and all.
  buffer->undo();
  EXPECT_EQ(Save(), note);
  EXPECT_EQ(Drawings(), 2);
  buffer->redo();
  EXPECT_EQ(Save(), note + note);
  EXPECT_EQ(Drawings(), 4);

  // A part of it: the range alone, an anchor at its end left out.
  Select(4, 5);
  // "one " is four characters, so offsets 4 to 5 cover just the first drawing's anchor; pasted at
  // the start, it gives `a` before the two notes.
  Emit("copy-clipboard");
  buffer->place_cursor(buffer->begin());
  ASSERT_TRUE(Paste());
  EXPECT_EQ(Save(), a + note + note);

  // The drawing as it was copied, also after it changed.
  Select(0, 1);
  // The drawing now at offset 0 is copied, then changed. The pasted copy must still be the link as
  // it was at copy time.
  Emit("copy-clipboard");
  CBoundDrawing* first = IsBoundDrawing(buffer->begin().get_child_anchor()->get_widgets().front());
  ASSERT_NE(first, nullptr);
  CStroke more;
  more.color[3] = 1;
  more.Append(5, 5, 2);
  first->Model().AddStroke(more, true, 0, 0);
  // Makes sure the added stroke really changed the drawing's link, or the check below proves
  // nothing.
  ASSERT_NE(first->Model().Serialize(), a);
  buffer->place_cursor(buffer->end());
  ASSERT_TRUE(Paste());
  std::string saved = Save();
  EXPECT_EQ(saved.substr(saved.size() - a.size()), a);
}

TEST_F(ClipboardTest, OtherProgramsReadPngLinksMadeWhenAsked) {
  const std::string a = DrawingLink(0.3f);
  Load("# Sketch\n" + a + "\nend\n");
  Select(0, buffer->get_char_count());
  Emit("copy-clipboard");
  // xclip asks for the text through the X server, and RunServing keeps the main loop answering.
  std::string text = RunServing({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(text.rfind("# Sketch\n![](data:image/png;base64,", 0), 0u) << text.substr(0, 60);
  EXPECT_EQ(text.find("ql:"), std::string::npos);
  // The text other programs get matches the serialization with the last argument true, with
  // drawings as PNG data links and no private links.
  EXPECT_EQ(text, SerializeNote(buffer, buffer->begin(), buffer->end(), true));
  // Asked twice, the same bytes.
  EXPECT_EQ(RunServing({"xclip", "-o", "-selection", "clipboard"}), text);

  // Made when asked, but of what was copied: the drawing erased and the
  // text changed since then change nothing.
  std::string copied = text;
  // The note is copied again, then replaced with other text; the clipboard still yields the text
  // of the copy.
  Load("# Sketch\n" + a + "\nend\n");
  Select(0, buffer->get_char_count());
  Emit("copy-clipboard");
  buffer->set_text("something else");
  EXPECT_EQ(RunServing({"xclip", "-o", "-selection", "clipboard"}), copied);
}

TEST_F(ClipboardTest, TextFromAnotherProgramIsInsertedUnchanged) {
  // Tabs, non-ASCII letters, and the start of a private link must all come through untouched, with
  // no drawing made.
  const std::string text = "\tindented « Grüße » 日本語\n  - item with ![](ql: in it\n\nlast";
  gtk_clipboard_clear(clipboard);  // no excerpt of ours left to answer first
  // xclip stays in the foreground with -quiet and serves until it is stopped.
  std::vector<std::string> args = {"xclip", "-quiet", "-i", "-selection", "clipboard"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GPid pid;
  int in = -1;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                   G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                       nullptr, nullptr, &pid, &in, nullptr, nullptr, nullptr));
  ASSERT_EQ(write(in, text.data(), text.size()), ssize_t(text.size()));
  close(in);
  ASSERT_TRUE(RunUntil([&] { return gtk_clipboard_wait_is_text_available(clipboard); }, 5000));

  Load("before after");
  // Offset 7 is just after "before ".
  buffer->place_cursor(buffer->get_iter_at_offset(7));
  EXPECT_TRUE(Paste());
  EXPECT_EQ(Save(), "before " + text + "after");
  EXPECT_EQ(Drawings(), 0);
  // xclip serves until stopped, so it is ended here.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
}

TEST_F(ClipboardTest, CutIsOneUndoStepAndLeavesReadOnlyTextAlone) {
  const std::string a = DrawingLink(0.6f);
  const std::string note = "keep " + a + " cut this and keep";
  Load(note);
  // The drawing's anchor at offset 5 and the ten characters " cut this " make offsets 5 to 16,
  // which leaves "keep and keep".
  Select(5, 16);  // the drawing and " cut this "
  Emit("cut-clipboard");
  EXPECT_EQ(printed.rfind("cut or copy\n", 0), 0u) << printed;
  EXPECT_EQ(Save(), "keep and keep");
  EXPECT_EQ(Drawings(), 0);
  ASSERT_TRUE(buffer->can_undo());
  buffer->undo();
  RunUntilIdle();
  EXPECT_EQ(Save(), note);
  EXPECT_EQ(Drawings(), 1);
  // Nothing is left to undo, because the load itself was not undoable.
  EXPECT_FALSE(buffer->can_undo());
  buffer->redo();
  EXPECT_EQ(Save(), "keep and keep");

  // Read-only: the text stays, the clipboard is filled all the same.
  Load("fixed text");
  // With the view read-only, cut leaves the text in place but still copies the selected five
  // characters.
  notebook.set_editable(false);
  Select(0, 5);
  Emit("cut-clipboard");
  EXPECT_EQ(Save(), "fixed text");
  gchar* got = gtk_clipboard_wait_for_text(clipboard);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "fixed");
  g_free(got);
}

TEST_F(ClipboardTest, PasteReplacesTheSelectionWhicheverWayItWasMade) {
  struct {
    const char* name;
    int insert, bound;
  } cases[] = {{"left to right", 2, 7}, {"right to left", 7, 2}};
  for (const auto& c : cases) {
    // The clipboard is set anew each case, since a paste may consume nothing but the case must not
    // depend on the last one.
    gtk_clipboard_set_text(clipboard, "NEW", -1);
    Load("0123456789");
    Select(c.insert, c.bound);
    EXPECT_TRUE(Paste()) << c.name;
    EXPECT_EQ(Save(), "01NEW789") << c.name;
    // The cursor lands after the pasted text: 2 plus the three characters of "NEW" gives 5.
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 5) << c.name;
    EXPECT_FALSE(buffer->get_has_selection()) << c.name;
    // The paste is one step: undo gives the selected text back.
    buffer->undo();
    EXPECT_EQ(Save(), "0123456789") << c.name;
  }
}

TEST_F(ClipboardTest, PastedImagesAreStoredByTheDigestOfTheirPixels) {
  Load("x");
  buffer->place_cursor(buffer->end());
  GdkPixbuf* image = Image(200);
  gtk_clipboard_set_image(clipboard, image);
  ASSERT_TRUE(Paste());
  std::string text = Save();
  // The expected length uses a placeholder of sixteen hex digits as the image name, followed by
  // ".png) ".
  ASSERT_EQ(text.size(), std::string("x![](.images/0123456789abcdef.png) ").size()) << text;
  EXPECT_EQ(text.substr(0, 13), "x![](.images/");
  // "x![](.images/" is 13 characters, so the name takes offsets 13 to 28 and ".png) " starts at
  // 29.
  const std::string name = text.substr(13, 16);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  EXPECT_EQ(text.substr(29), ".png) ");
  EXPECT_EQ(Files(dir / ".images"), std::vector<std::string>{name + ".png"});
  GdkPixbuf* stored = gdk_pixbuf_new_from_file((dir / ".images/" + name + ".png").c_str(), nullptr);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(stored), 5);
  g_object_unref(stored);

  // The same picture again: the same name and still one file.
  ASSERT_TRUE(Paste());
  EXPECT_EQ(Save(), "x![](.images/" + name + ".png) ![](.images/" + name + ".png) ");
  EXPECT_EQ(Files(dir / ".images").size(), 1u);

  // Only the right edge differs: another name.
  GdkPixbuf* other = Image(201);
  // Only the rightmost column differs, yet that is enough for a second name and a second file.
  gtk_clipboard_set_image(clipboard, other);
  ASSERT_TRUE(Paste());
  EXPECT_EQ(Files(dir / ".images").size(), 2u);
  g_object_unref(image);
  g_object_unref(other);
}

TEST_F(ClipboardTest, ImageNamesDigestThePixelsNotTheRowPadding) {
  GdkPixbuf* a = Image(200, 0);
  GdkPixbuf* padded = Image(200, 0x77);
  GdkPixbuf* edge = Image(201, 0);
  // The stride exceeds 15 bytes, so the 0x77 padding really lies in the buffer and must not reach
  // the digest.
  ASSERT_GT(gdk_pixbuf_get_rowstride(a), 5 * 3);  // the fixture has padding to ignore
  EXPECT_EQ(PastedImageName(a), PastedImageName(padded));
  EXPECT_NE(PastedImageName(a), PastedImageName(edge));
  // Twenty characters: sixteen hex digits and ".png".
  EXPECT_EQ(PastedImageName(a).size(), 20u);
  for (GdkPixbuf* image : {a, padded, edge}) g_object_unref(image);
}

TEST_F(ClipboardTest, WithNoNoteOpenAPastedImageWritesNothing) {
  TempDir cwd;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The working folder is a fresh one, so a picture written relative to it would show up as
  // `cwd/.images`.
  ASSERT_EQ(chdir(cwd.path().c_str()), 0);
  notebook.SetDocumentDirectory("");
  Load("( Nothing opened. )");
  Select(0, 3);
  GdkPixbuf* image = Image(1);
  gtk_clipboard_set_image(clipboard, image);
  // The buffer must stay as it is, so Paste returns false after a shorter wait; the selected "( N"
  // is not replaced.
  EXPECT_FALSE(Paste(1000));
  EXPECT_EQ(Save(), "( Nothing opened. )");
  EXPECT_FALSE(PathExists(cwd / ".images"));
  EXPECT_FALSE(PathExists("/.images"));
  g_object_unref(image);
  // Restores the working folder for the tests that follow.
  ASSERT_EQ(chdir(previous), 0);
}

TEST_F(ClipboardTest, DroppedFilesBecomeImagesAndNoteLinks) {
  // Notes live in Work; the dropped files sit in Work, in its subfolder, and in the sibling folder
  // Other.
  ASSERT_EQ(system(("mkdir -p '" + dir.path() + "/Work/Sub' '" + dir.path() + "/Other'").c_str()), 0);
  notebook.SetDocumentDirectory(dir / "Work");
  GdkPixbuf* image = Image(50);
  ASSERT_TRUE(gdk_pixbuf_save(image, (dir / "Other/photo.jpg.png").c_str(), "png", nullptr, nullptr));
  const std::string name = PastedImageName(image);
  g_object_unref(image);
  WriteFileText(dir / "Other/readme.txt", "not a picture");
  // Turns a path under the temporary folder into a file URI, as a drop carries it.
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
  // Notes become links relative to Work, with spaces and parentheses percent-encoded. The picture
  // is copied under its pixel digest. A text file inserts nothing.
  for (const auto& c : cases) EXPECT_EQ(DroppedFilesText(notebook, {uri(c.file)}), c.inserted) << c.file;
  // The dropped picture lands in the `.images` folder of the note's folder, Work.
  EXPECT_TRUE(PathExists(dir / ("Work/.images/" + name)));
  // Several at once, in order; nothing without an open note.
  EXPECT_EQ(DroppedFilesText(notebook, {uri("Work/Sibling.md"), uri("Other/photo.jpg.png")}),
            "[Sibling](Sibling.md) ![](.images/" + name + ") ");
  // With no document directory, a drop inserts nothing.
  notebook.SetDocumentDirectory("");
  EXPECT_EQ(DroppedFilesText(notebook, {uri("Work/Sibling.md")}), "");
}

// Clipboard callback: fills the requested data with the null-terminated URI list passed as user
// data.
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
  // `info` is the number the view registered for uri-lists; the synthetic drop below passes it on.
  ASSERT_TRUE(gtk_target_list_find(gtk_drag_dest_get_target_list(view), uriList, &info));
  // Drops a file at the start of the second line.
  auto drop = [&](const std::string& file) {
    gchar* uri = g_filename_to_uri((dir / file).c_str(), nullptr, nullptr);
    gchar* uris[] = {uri, nullptr};
    // The toolkit's selection data, fetched through a selection of our own.
    GtkClipboard* carrier = gtk_clipboard_get(gdk_atom_intern_static_string("QL_TEST_DROP"));
    GtkTargetEntry target = {const_cast<gchar*>("text/uri-list"), 0, 0};
    // `uris` lives until this lambda returns, which outlasts the wait that reads it.
    ASSERT_TRUE(gtk_clipboard_set_with_data(carrier, &target, 1, SetUris, nullptr, uris));
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(carrier, uriList);
    ASSERT_NE(data, nullptr);

    GdkRectangle at;
    // The point one pixel inside the first character of the second line, turned from buffer into
    // widget coordinates.
    Gtk::TextIter second = buffer->get_iter_at_line(1);
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), second.gobj(), &at);
    int x = 0, y = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_WIDGET, at.x + 1, at.y + 1, &x, &y);
    // Offered as a file manager offers files: as text too.
    GtkTargetEntry offered[] = {{const_cast<gchar*>("UTF8_STRING"), 0, 0},
                                {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0},
                                target};
    // Text targets come before the uri-list, so the view must pick the uri-list over the names as
    // text.
    GtkTargetList* list = gtk_target_list_new(offered, 3);
    // A drag begun on the view gives a real context at the point; it is cancelled once the data is
    // handled.
    GdkDragContext* context = gtk_drag_begin_with_coordinates(view, list, GDK_ACTION_COPY, 1, nullptr, x, y);
    gtk_target_list_unref(list);
    ASSERT_NE(context, nullptr);
    // The view asks for the files, not for their names as text.
    EXPECT_EQ(gtk_drag_dest_find_target(view, context, nullptr), uriList);
    // Hands the data to the view as the toolkit would after a drop, then lets idle work run.
    g_signal_emit_by_name(view, "drag-data-received", context, x, y, data, info, guint(GDK_CURRENT_TIME));
    RunUntilIdle();
    gtk_drag_cancel(context);
    gtk_selection_data_free(data);
    gtk_clipboard_clear(carrier);
    g_free(uri);
  };
  drop("Other/Plan.md");
  // The link is relative to the document folder and is followed by a space.
  EXPECT_EQ(Save(), "first line\n[Plan](Other/Plan.md) second line\n");

  // Into read-only text nothing goes, and no picture is written.
  notebook.set_editable(false);
  drop("Other/photo.png");
  drop("Other/Plan.md");
  EXPECT_EQ(Save(), "first line\n[Plan](Other/Plan.md) second line\n");
  // Neither drop into read-only text may write the picture.
  EXPECT_FALSE(PathExists(dir / ".images"));
  notebook.set_editable(true);
}

TEST_F(ClipboardTest, APasteAsksAndGoesOnWhileTheClipboardAnswers) {
  // One xclip serves both cases; Hang stops it for the second.
  ForeignClipboard owner(clipboard, "PASTED");
  ASSERT_TRUE(owner.serving);
  struct {
    const char* name;
    bool hangs;
  } cases[] = {{"an owner that answers", false}, {"an owner that hangs for a while", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load("before after");
    buffer->place_cursor(buffer->get_iter_at_offset(7));
    if (c.hangs) owner.Hang();
    // Work the main loop has to do: a nested loop inside the paste would
    // run it there, as it would run autosave or a reload.
    bool ran = false;
    // An idle callback that sets `ran`. If the paste ran a nested loop while waiting, the callback
    // would fire before Emit returns.
    guint idle = g_idle_add(
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &ran);
    Emit("paste-clipboard");
    EXPECT_FALSE(ran);
    EXPECT_EQ(Save(), "before after");
    // The paste is still waiting, with the buffer unchanged.
    EXPECT_EQ(PendingPastes(), 1);
    // Removed if it never ran, so it cannot fire later and write to this iteration's `ran`.
    if (!ran) g_source_remove(idle);
    if (c.hangs) {
      // Even after 300 ms with the owner stopped, nothing has landed.
      RunFor(300);  // the window goes on meanwhile
      EXPECT_EQ(Save(), "before after");
      owner.Resume();
    }
    ASSERT_TRUE(RunUntil([] { return PendingPastes() == 0; }));
    EXPECT_EQ(Save(), "before PASTEDafter");
    // The cursor lands after the pasted text: 7 plus the six characters of "PASTED" gives 13.
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 13);
  }
}

TEST_F(ClipboardTest, APasteLandsWhereItWasAskedWhateverHappensMeanwhile) {
  ForeignClipboard owner(clipboard, "PASTED");
  ASSERT_TRUE(owner.serving);
  struct {
    const char* name;
    const char* text;
    // Equal values mean a plain cursor.
    int insert, bound;  // the cursor, or the selection, when pasting
    std::function<void(Glib::RefPtr<Gsv::Buffer>&)> meanwhile;
    const char* pasted;
    int cursor;  // where the cursor is after the paste
  } cases[] = {
      {"the cursor moved on and typed elsewhere", "before after", 7, 7,
       [](Glib::RefPtr<Gsv::Buffer>& b) {
         b->place_cursor(b->end());
         b->insert_at_cursor("Z");
       },
       "before PASTEDafterZ", 19},
      {"typing went on at the place", "before after", 7, 7,
       [](Glib::RefPtr<Gsv::Buffer>& b) { b->insert_at_cursor("abc"); }, "before PASTEDabcafter", 16},
      {"the text before the place went", "before after", 7, 7,
       [](Glib::RefPtr<Gsv::Buffer>& b) { b->erase(b->begin(), b->get_iter_at_offset(7)); }, "PASTEDafter", 6},
      {"the selection it replaces, the cursor moved away", "0123456789", 2, 5,
       [](Glib::RefPtr<Gsv::Buffer>& b) { b->place_cursor(b->get_iter_at_offset(9)); }, "01PASTED56789", 12},
      {"text typed into the selection stays", "0123456789", 2, 5,
       [](Glib::RefPtr<Gsv::Buffer>& b) {
         b->place_cursor(b->get_iter_at_offset(3));
         b->insert_at_cursor("X");
       },
       "01PASTED2X3456789", 10},
  };
  // Typed text: at offset 7 "abc" gives "before abcafter", the paste still goes in at 7, and the
  // cursor, left after "abc" at 10, moves on six to 16. Changed selection: the selected text stays
  // and the paste goes in at its start.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    Select(c.insert, c.bound);
    Emit("paste-clipboard");
    c.meanwhile(buffer);
    // Each case waits until the answer has arrived and been handled.
    ASSERT_TRUE(RunUntil([] { return PendingPastes() == 0; }));
    EXPECT_EQ(Save(), c.pasted);
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), c.cursor);
  }
}

TEST_F(ClipboardTest, APasteNeverLandsInAnotherNote) {
  GdkPixbuf* image = Image(90);
  const std::string imageName = PastedImageName(image);
  const std::string png = PngBytes(image);
  g_object_unref(image);
  struct {
    const char* name;
    bool picture;
    std::function<void()> meanwhile;
    const char* left;
  } cases[] = {
      {"another note opened", false, [this] { Load("the other note"); }, "the other note"},
      {"the same note read again", false, [this] { Load("one two"); }, "one two"},
      {"the note became read-only", false, [this] { notebook.set_editable(false); }, "one two"},
      {"a picture, another note opened", true, [this] { Load("the other note"); },
       "the other note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh xclip each case; the picture cases serve PNG bytes under the image/png target.
    ForeignClipboard owner(clipboard, c.picture ? png : "PASTED", c.picture ? "image/png" : "");
    ASSERT_TRUE(owner.serving);
    // A previous case may have left the view read-only.
    notebook.set_editable(true);
    Load("one two");
    buffer->place_cursor(buffer->get_iter_at_offset(4));
    Emit("paste-clipboard");
    c.meanwhile();
    // Idle work runs too, so a deferred write of the picture would show up in the check below.
    ASSERT_TRUE(RunUntil([] { return PendingPastes() == 0; }));
    RunUntilIdle();
    EXPECT_EQ(Save(), c.left);
    // The picture of a paste that was dropped must not be written.
    EXPECT_FALSE(PathExists(dir / (".images/" + imageName)));
  }
  notebook.set_editable(true);
}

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
  // Paths are compared by whole components: from /n/AB to /n/A/x.md climbs one level, even though
  // "A" is a prefix of "AB". A trailing slash on `from` makes no difference.
  for (const auto& c : cases) EXPECT_EQ(RelativePath(c.from, c.to), c.relative) << c.from << " " << c.to;
}

}  // namespace
