// Cut, copy and paste with drawings, and other programs on the clipboard:
// what they read of ours, what we insert of theirs, and pastes that wait
// for a slow owner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <signal.h>

#include <functional>

#include "clipboard_fixture.h"
#include "editor/note_clipboard.h"

namespace {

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

// Runs a program while the loop serves the clipboard; its standard output.
std::string RunServing(std::vector<std::string> args, const std::string& input = "") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GPid pid;
  int in = -1, out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &pid,
                                &in, &out, nullptr, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return "";
  }
  if (!input.empty() && write(in, input.data(), input.size()) != ssize_t(input.size())) ADD_FAILURE();
  close(in);
  fcntl(out, F_SETFL, O_NONBLOCK);
  std::string result;
  char chunk[65536];
  gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  for (;;) {
    ssize_t n = read(out, chunk, sizeof chunk);
    if (n > 0) {
      result.append(chunk, size_t(n));
      continue;
    }
    if (n == 0 || g_get_monotonic_time() > end) break;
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
    if (write(in, bytes.data(), bytes.size()) != ssize_t(bytes.size())) ADD_FAILURE();
    close(in);
    serving = RunUntil(
        [&] {
          return type.empty() ? gtk_clipboard_wait_is_text_available(clipboard)
                              : gtk_clipboard_wait_is_target_available(clipboard, gdk_atom_intern(type.c_str(), FALSE));
        },
        5000);
    EXPECT_TRUE(serving) << "xclip does not serve the clipboard";
  }
  ~ForeignClipboard() {
    if (pid <= 0) return;
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    g_spawn_close_pid(pid);
  }
  // A program that hangs: it holds the clipboard and answers nothing.
  void Hang() { kill(pid, SIGSTOP); }
  void Resume() { kill(pid, SIGCONT); }

  bool serving = false;

private:
  GPid pid = 0;
};

std::string PngBytes(GdkPixbuf* image) {
  gchar* data = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(image, &data, &size, "png", nullptr, nullptr);
  std::string bytes(data, size);
  g_free(data);
  return bytes;
}

TEST_F(ClipboardTest, CopyAndPasteInsideTheEditorKeepTheDrawings) {
  const std::string a = DrawingLink(0.1f), b = DrawingLink(0.8f, 3);
  const std::string note = "one " + a + " two\n" + b + "three";
  Load(note);
  Select(0, buffer->get_char_count());
  Emit("copy-clipboard");
  EXPECT_EQ(printed, "cut or copy\n");

  // The private target carries the storage links themselves.
  GtkSelectionData* data =
      gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("text/quillon-markdown"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                        size_t(gtk_selection_data_get_length(data))),
            note);
  gtk_selection_data_free(data);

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
  Emit("copy-clipboard");
  buffer->place_cursor(buffer->begin());
  ASSERT_TRUE(Paste());
  EXPECT_EQ(Save(), a + note + note);

  // The drawing as it was copied, also after it changed.
  Select(0, 1);
  Emit("copy-clipboard");
  CBoundDrawing* first = IsBoundDrawing(buffer->begin().get_child_anchor()->get_widgets().front());
  ASSERT_NE(first, nullptr);
  CStroke more;
  more.color[3] = 1;
  more.Append(5, 5, 2);
  first->Model().AddStroke(more, true, 0, 0);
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
  std::string text = RunServing({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(text.rfind("# Sketch\n![](data:image/png;base64,", 0), 0u) << text.substr(0, 60);
  EXPECT_EQ(text.find("ql:"), std::string::npos);
  EXPECT_EQ(text, SerializeNote(buffer, buffer->begin(), buffer->end(), true));
  // Asked twice, the same bytes.
  EXPECT_EQ(RunServing({"xclip", "-o", "-selection", "clipboard"}), text);

  // Made when asked, but of what was copied: the drawing erased and the
  // text changed since then change nothing.
  std::string copied = text;
  Load("# Sketch\n" + a + "\nend\n");
  Select(0, buffer->get_char_count());
  Emit("copy-clipboard");
  buffer->set_text("something else");
  EXPECT_EQ(RunServing({"xclip", "-o", "-selection", "clipboard"}), copied);
}

TEST_F(ClipboardTest, TextFromAnotherProgramIsInsertedUnchanged) {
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
  buffer->place_cursor(buffer->get_iter_at_offset(7));
  EXPECT_TRUE(Paste());
  EXPECT_EQ(Save(), "before " + text + "after");
  EXPECT_EQ(Drawings(), 0);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
}

TEST_F(ClipboardTest, CutIsOneUndoStepAndLeavesReadOnlyTextAlone) {
  const std::string a = DrawingLink(0.6f);
  const std::string note = "keep " + a + " cut this and keep";
  Load(note);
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
  EXPECT_FALSE(buffer->can_undo());
  buffer->redo();
  EXPECT_EQ(Save(), "keep and keep");

  // Read-only: the text stays, the clipboard is filled all the same.
  Load("fixed text");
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
    gtk_clipboard_set_text(clipboard, "NEW", -1);
    Load("0123456789");
    Select(c.insert, c.bound);
    EXPECT_TRUE(Paste()) << c.name;
    EXPECT_EQ(Save(), "01NEW789") << c.name;
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 5) << c.name;
    EXPECT_FALSE(buffer->get_has_selection()) << c.name;
    // The paste is one step: undo gives the selected text back.
    buffer->undo();
    EXPECT_EQ(Save(), "0123456789") << c.name;
  }
}

TEST_F(ClipboardTest, APasteAsksAndGoesOnWhileTheClipboardAnswers) {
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
    guint idle = g_idle_add(
        [](gpointer flag) {
          *static_cast<bool*>(flag) = true;
          return G_SOURCE_REMOVE;
        },
        &ran);
    Emit("paste-clipboard");
    EXPECT_FALSE(ran);
    EXPECT_EQ(Save(), "before after");
    EXPECT_EQ(PendingPastes(), 1);
    if (!ran) g_source_remove(idle);
    if (c.hangs) {
      RunFor(300);  // the window goes on meanwhile
      EXPECT_EQ(Save(), "before after");
      owner.Resume();
    }
    ASSERT_TRUE(RunUntil([] { return PendingPastes() == 0; }));
    EXPECT_EQ(Save(), "before PASTEDafter");
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 13);
  }
}

TEST_F(ClipboardTest, APasteLandsWhereItWasAskedWhateverHappensMeanwhile) {
  ForeignClipboard owner(clipboard, "PASTED");
  ASSERT_TRUE(owner.serving);
  struct {
    const char* name;
    const char* text;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    Select(c.insert, c.bound);
    Emit("paste-clipboard");
    c.meanwhile(buffer);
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
    ForeignClipboard owner(clipboard, c.picture ? png : "PASTED", c.picture ? "image/png" : "");
    ASSERT_TRUE(owner.serving);
    notebook.set_editable(true);
    Load("one two");
    buffer->place_cursor(buffer->get_iter_at_offset(4));
    Emit("paste-clipboard");
    c.meanwhile();
    ASSERT_TRUE(RunUntil([] { return PendingPastes() == 0; }));
    RunUntilIdle();
    EXPECT_EQ(Save(), c.left);
    EXPECT_FALSE(PathExists(dir / (".images/" + imageName)));
  }
  notebook.set_editable(true);
}

}  // namespace
