// A note shown read-only, and the placeholders shown with no note open:
// the pen, the eraser, a selection's delete, check buttons and paste
// change nothing in them, nothing is written, and a bar says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include "app/main_window.h"
#include "drawing/bound_drawing.h"
#include "drawing/pen_input.h"
#include "document/document_format.h"
#include "editor/note_clipboard.h"
#include "ink/drawing_payload.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

// Device keys: the pen code never looks behind them.
int pen_device, eraser_device, select_device;

CStroke Square() {
  CStroke s;
  s.color[3] = 1;
  for (int i = 0; i < 6; ++i) s.Append(5 + 4.0f * float(i), 5 + 20.0f * float(i % 2), 2);
  return s;
}

const std::string kDrawing = "![](ql:" + EncodeDrawingPayload(60, 40, {Square()}) + ")";
// The same note twice: as UTF-8, and with one Latin-1 byte.
const std::string kGood = "# Title\n\n- [ ] task\n" + kDrawing + "\ncafe\n";
const std::string kBad = "# Title\n\n- [ ] task\n" + kDrawing + "\ncaf\xe9\n";
const char kBarText[] = "This note is not UTF-8 text; Quillon shows it read-only so that nothing in it is lost.";

// Public: the table of actions below works through it.
class ReadOnlyTest : public ::testing::Test {
public:
  void SetUp() override {
    tree.WriteConfig("{}");
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    ::testing::internal::GetCapturedStdout();
    CNotebook& editor = window->Notebook();
    editor.PenState().stroke_width = 2;
    editor.PenState().device_modes.Set(&pen_device, 1);
    editor.PenState().device_modes.Set(&eraser_device, 2);
    editor.PenState().device_modes.Set(&select_device, 3);
    clipboard = gtk_widget_get_clipboard(GTK_WIDGET(editor.gobj()), GDK_SELECTION_CLIPBOARD);
  }
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    window.reset();
    ::testing::internal::GetCapturedStdout();
  }

  CNotebook& Editor() { return window->Notebook(); }
  // The note as saving would write it, drawings and all.
  std::string Snapshot() {
    auto buffer = Editor().SourceBuffer();
    return SerializeNote(buffer, buffer->begin(), buffer->end());
  }
  void Open(const std::string& notePath) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    window->OpenDocument(notePath);
    for (int round = 0; round < 4; ++round) {
      Editor().SourceBuffer()->ensure_highlight(Editor().SourceBuffer()->begin(), Editor().SourceBuffer()->end());
      RunFor(30);
    }
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
  }

  // A pen event at a point in buffer coordinates.
  SPenEvent At(const void* device, double bx, double by) {
    int ox, oy;
    Editor().window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, 0, ox, oy);
    SPenEvent e;
    e.device = device;
    e.source = EPenSource::PEN;
    e.axes = 6;
    e.x = bx - ox;
    e.y = by - oy;
    e.has_pressure = true;
    e.pressure = 1;
    e.button = 1;
    return e;
  }
  // Presses at the first point, moves through the rest, lifts at the last.
  void Gesture(const void* device, const std::vector<std::pair<double, double>>& points) {
    CPenInput& pen = Editor().Pen();
    ::testing::internal::CaptureStdout();
    pen.OnPress(At(device, points.front().first, points.front().second), nullptr);
    for (size_t i = 1; i < points.size(); ++i) {
      SPenEvent e = At(device, points[i].first, points[i].second);
      e.button = 0;
      e.buttons = 1;  // the button that began the gesture is held
      pen.OnMotion(e, nullptr);
    }
    pen.OnRelease(At(device, points.back().first, points.back().second), nullptr);
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
  }
  CBoundDrawing* Drawing() {
    auto buffer = Editor().SourceBuffer();
    for (Gtk::TextIter i = buffer->begin(); !i.is_end(); i.forward_char())
      if (CBoundDrawing* d = CPenInput::DrawingAt(i)) return d;
    return nullptr;
  }
  Gtk::CheckButton* CheckButton() {
    for (Gtk::Widget* child : Editor().get_children())
      if (auto* button = dynamic_cast<Gtk::CheckButton*>(child)) return button;
    return nullptr;
  }
  void Paste() {
    ::testing::internal::CaptureStdout();
    g_signal_emit_by_name(Editor().gobj(), "paste-clipboard");
    RunUntil([] { return PendingPastes() == 0; });
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
  }

  TempDir dir;
  DevelTree tree{dir.path()};
  std::unique_ptr<CMainWindow> window;
  GtkClipboard* clipboard = nullptr;
};

// Each way of changing a note; false when the state offers nothing to act on.
struct SAction {
  const char* name;
  std::function<bool(ReadOnlyTest&)> act;
};

TEST_F(ReadOnlyTest, NothingChangesAReadOnlyNoteOrAPlaceholder) {
  const SAction actions[] = {
      {"a pen stroke",
       [](ReadOnlyTest& t) {
         Gdk::Rectangle r;
         t.Editor().get_iter_location(t.Editor().SourceBuffer()->begin(), r);
         std::vector<std::pair<double, double>> zigzag;
         for (int i = 0; i <= 8; ++i) zigzag.emplace_back(r.get_x() + 30 + 8 * i, r.get_y() + 4 + (i % 2) * 10);
         t.Gesture(&pen_device, zigzag);
         return true;
       }},
      {"the eraser across the drawing",
       [](ReadOnlyTest& t) {
         CBoundDrawing* d = t.Drawing();
         if (!d) return false;
         int x, y;
         t.Editor().Pen().OriginOf(*d, x, y);
         // Over every point of its stroke.
         std::vector<std::pair<double, double>> along;
         const CStroke& stroke = d->Model().Strokes().front();
         for (size_t i = 0; i < stroke.xcoords.size(); ++i)
           along.emplace_back(x + stroke.xcoords[i], y + stroke.ycoords[i]);
         along.insert(along.begin(), along.front());
         t.Gesture(&eraser_device, along);
         return true;
       }},
      {"delete of selected strokes",
       [](ReadOnlyTest& t) {
         CBoundDrawing* d = t.Drawing();
         if (!d) return false;
         int x, y;
         t.Editor().Pen().OriginOf(*d, x, y);
         t.Gesture(&select_device, {{x - 2, y - 2}, {x + 30, y + 20}, {x + d->Model().Width() + 2, y + d->Model().Height() + 2}});
         EXPECT_TRUE(t.Editor().Pen().HasSelection());
         t.Editor().Pen().DeleteSelection();
         t.Editor().Pen().ClearSelection();
         return true;
       }},
      {"a click on the check button",
       [](ReadOnlyTest& t) {
         Gtk::CheckButton* button = t.CheckButton();
         if (!button) return false;
         // What the user sees: a button that takes no click.
         EXPECT_EQ(button->get_sensitive(), t.Editor().get_editable());
         button->clicked();
         RunUntilIdle();
         EXPECT_EQ(button->get_active(), t.Editor().get_editable());
         return true;
       }},
      {"a paste of text",
       [](ReadOnlyTest& t) {
         gtk_clipboard_set_text(t.clipboard, "PASTED", -1);
         t.Paste();
         return true;
       }},
      {"a paste of a picture",
       [](ReadOnlyTest& t) {
         GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
         gdk_pixbuf_fill(image, 0x3366ccff);
         gtk_clipboard_set_image(t.clipboard, image);
         g_object_unref(image);
         t.Paste();
         return true;
       }},
  };
  struct {
    const char* name;
    const char* open;  // the note opened, "" for none
    bool editable;
  } states[] = {
      // The control: in a note that may change, each action changes it.
      {"a UTF-8 note", "/good.md", true},
      {"a note that is not UTF-8", "/bad.md", false},
      {"nothing opened", "", false},
      {"a note that failed to open", "/missing.md", false},
  };
  for (const auto& state : states) {
    for (const SAction& action : actions) {
      SCOPED_TRACE(std::string(state.name) + ", " + action.name);
      Open("");
      ASSERT_EQ(system(("rm -rf '" + tree.Notes("/.images") + "'").c_str()), 0);
      WriteFileText(tree.Notes("/good.md"), kGood);
      WriteFileText(tree.Notes("/bad.md"), kBad);
      struct stat before;
      ASSERT_EQ(stat(tree.Notes("/bad.md").c_str(), &before), 0);
      Open(state.open);
      ASSERT_EQ(Editor().get_editable(), state.editable);
      const std::string shown = Snapshot();
      if (!action.act(*this)) continue;

      if (state.editable) {
        EXPECT_NE(Snapshot(), shown);
        continue;
      }
      EXPECT_EQ(Snapshot(), shown);
      EXPECT_TRUE(window->SaveDocument());
      ::testing::internal::CaptureStdout();
      window->AutosaveTick(g_get_real_time() + 6000000);
      window->FinishSave();
      ::testing::internal::GetCapturedStdout();
      // Nothing written: the file untouched, no picture, no note made.
      struct stat after;
      ASSERT_EQ(stat(tree.Notes("/bad.md").c_str(), &after), 0);
      EXPECT_EQ(ReadFileText(tree.Notes("/bad.md")), kBad);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
      EXPECT_FALSE(PathExists(tree.Notes("/.images")));
      EXPECT_FALSE(PathExists(tree.Notes("/missing.md")));
    }
  }
}

TEST_F(ReadOnlyTest, TheBarSaysWhyOnlyWhileANoteIsReadOnly) {
  WriteFileText(tree.Notes("/good.md"), kGood);
  WriteFileText(tree.Notes("/bad.md"), kBad);
  struct {
    const char* open;
    bool shown;
  } steps[] = {{"/bad.md", true}, {"/good.md", false}, {"/bad.md", true}, {"", false},
               {"/bad.md", true}, {"/missing.md", false}};
  for (const auto& step : steps) {
    Open(step.open);
    EXPECT_EQ(window->ReadOnlyBar().get_visible(), step.shown) << step.open;
  }
  Open("/bad.md");
  EXPECT_EQ(window->ReadOnlyLabel().get_text(), kBarText);
  EXPECT_EQ(window->ReadOnlyBar().get_message_type(), Gtk::MESSAGE_INFO);

  // The note made valid by another program reads again as a note to edit.
  WriteFileText(tree.Notes("/bad.md"), "# Now UTF-8\n");
  window->CheckNoteOnDisk();
  RunUntilIdle();
  EXPECT_FALSE(window->ReadOnlyBar().get_visible());
  EXPECT_TRUE(Editor().get_editable());
}

// Should a change reach a read-only note after all, saving says it was not
// saved rather than throwing it away behind a success.
TEST_F(ReadOnlyTest, AChangeThatGotInAnywayIsNotReportedAsSaved) {
  WriteFileText(tree.Notes("/good.md"), kGood);
  WriteFileText(tree.Notes("/bad.md"), kBad);
  Open("/bad.md");
  auto buffer = Editor().SourceBuffer();
  buffer->insert(buffer->end(), "forced in");  // past every gate, as a fault would
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(window->SaveDocument());
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Error: Failed to save document /bad.md: ", 0), 0u);
  EXPECT_GT(Editor().Document().ChangeTimes().last, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(window->OpenDocument("/good.md"));  // the change is not dropped unasked
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(window->OpenNotePath(), "/bad.md");
  EXPECT_TRUE(window->SaveErrorBar().get_visible());
  EXPECT_EQ(ReadFileText(tree.Notes("/bad.md")), kBad);
}

}  // namespace
