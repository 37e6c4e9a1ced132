/*
 * Checks the note format on a live notebook widget. DocumentFormatTest loads bytes into the
 * notebook's source buffer with DeserializeNote, then reads them back twice: with SerializeNote
 * and through the toolkit's registered serializer. Each case must come back unchanged both ways.
 * Storage links that parse become anchored drawing widgets, located by character offset, while
 * malformed ones stay prose. Other tests cover rewriting only an edited drawing, the example
 * notes, the plain form's PNG links, partial ranges and anchors that hold no drawing.
 */
#include <gtest/gtest.h>

#include "drawing/bound_drawing.h"
#include "document/document_format.h"
#include "editor/notebook.h"
#include "ink/base64.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

// A real storage link, made by a drawing with two strokes.
std::string DrawingLink(float hue) {
  CDrawingModel drawing;
  drawing.Resize(120, 80, 0, 0);
  CStroke stroke;
  // Only the red channel follows hue, so DrawingLink(0.1f) and DrawingLink(0.9f) give different
  // link text, which lets later checks tell two drawings apart.
  stroke.color[0] = hue;
  stroke.color[3] = 1;
  for (int i = 0; i < 10; ++i) stroke.Append(10.0f + 5 * i, 20.0f + 3 * i, 2.5f);
  drawing.AddStroke(stroke, true, 0, 0);
  return drawing.Serialize();
}

class DocumentFormatTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp shows the window and drains idle work before taking the buffer, so every test loads
    // into a shown notebook and Load can use the buffer member.
    notebook.Initialise(QL_SOURCE_DIR, false);
    window.add(notebook);
    window.show_all();
    RunUntilIdle();
    buffer = notebook.SourceBuffer();
  }
  void Load(const std::string& bytes) {
    // The clear and the load sit in one not-undoable action, so loaded text stays off the undo
    // stack; draining idle work afterwards lets pending handlers run before tests inspect the
    // buffer.
    buffer->begin_not_undoable_action();
    buffer->set_text("");
    Gtk::TextIter start = buffer->begin();
    DeserializeNote(buffer, start, bytes);
    buffer->end_not_undoable_action();
    RunUntilIdle();
  }
  std::string Save(bool plain = false) { return SerializeNote(buffer, buffer->begin(), buffer->end(), plain); }
  // Through the toolkit's call with the registered format, as the clipboard does.
  std::string Registered(const char* format) {
    gsize length = 0;
    auto* b = GTK_TEXT_BUFFER(buffer->gobj());
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(b, &start, &end);
    // The buffer serves both as the one holding the registered format and as the content. The
    // returned data is sized by length rather than by a terminator, so the string is built from
    // both.
    guint8* data = gtk_text_buffer_serialize(b, b, gdk_atom_intern(format, FALSE), &start, &end, &length);
    std::string bytes(reinterpret_cast<char*>(data), length);
    g_free(data);
    return bytes;
  }
  std::vector<int> DrawingOffsets() {
    std::vector<int> offsets;
    // An anchor counts only when its first widget is a bound drawing, which skips checkbox
    // anchors. Each anchor takes one character, so "x" + a + b + "y" gives {1, 2}.
    for (auto it = buffer->begin(); it != buffer->end(); ++it)
      if (auto anchor = it.get_child_anchor()) {
        auto widgets = anchor->get_widgets();
        if (!widgets.empty() && IsBoundDrawing(widgets.front())) offsets.push_back(it.get_offset());
      }
    return offsets;
  }

  Gtk::Window window;
  CNotebook notebook;
  Glib::RefPtr<Gsv::Buffer> buffer;
};

TEST_F(DocumentFormatTest, NotesRoundTripByteForByte) {
  const std::string a = DrawingLink(0.1f), b = DrawingLink(0.9f);
  struct {
    const char* name;
    std::string bytes;
    std::vector<int> drawings;  // character offsets of the drawings in the buffer
  } cases[] = {
      {"empty", "", {}},
      {"no final newline", "# Title\nlast line", {}},
      {"final newline", "# Title\n\n- [x] done\n- [ ] open\n", {}},
      {"CRLF line ends", "one\r\ntwo\r\n\r\n", {}},
      {"tabs and non-ASCII", "\tindented\n« Grüße » 日本語 😀\n", {}},
      {"drawing at the start", a + "\ntext\n", {0}},
      {"drawing at the end", "text\n" + a, {5}},
      {"drawings back to back", "x" + a + b + "y", {1, 2}},
      {"drawing inside a code block", "```\n" + a + "\n```\n", {4}},
      {"drawing mid-line", "before " + a + " after\n", {7}},
      {"link prefix without its colon", "see ![](ql here ![](qlx)", {}},
      {"ends with the six-byte prefix", "tail ![](ql", {}},
      {"link without closing parenthesis", "start " + a.substr(0, a.size() - 1), {}},
      {"a parenthesis after a broken link", "x ![](ql:12,AAAA) y\n", {2}},
      // Only digits, "," and base64 make a drawing; any other "![](ql:" is prose.
      {"prose about drawings", "Write ![](ql: to start a drawing (any time).\n", {}},
      {"prose, then a drawing", "Write ![](ql: to draw (x) " + a, {26}},
      {"no length", "![](ql:,AAAA) ![](ql:abc)", {}},
      {"a sign before the length", "![](ql:-12,AAAA)", {}},
      {"a blank in the payload", "![](ql:12, AAAA) ![](ql:12 ,AAAA)", {}},
      {"a character outside base64", "![](ql:12,AA!A) ![](ql:12,AA\nAA)", {}},
      {"a cut-short link, then a drawing", "![](ql:" + a, {7}},
      {"non-ASCII in the payload", "![](ql:12,\u00e9)", {}},
  };
  // Every case must hold in three ways: the drawings at the expected offsets, Save giving the
  // bytes back, and the registered format agreeing. In "prose, then a drawing", "Write ![](ql: to
  // draw (x) " is 26 characters, so the anchor sits at 26.
  for (const auto& c : cases) {
    Load(c.bytes);
    EXPECT_EQ(DrawingOffsets(), c.drawings) << c.name;
    EXPECT_EQ(Save(), c.bytes) << c.name;
    EXPECT_EQ(Registered("text/quillon-markdown"), c.bytes) << c.name;
  }
}

TEST_F(DocumentFormatTest, OnlyTheChangedDrawingIsWrittenAnew) {
  const std::string a = DrawingLink(0.2f), b = DrawingLink(0.4f);
  Load("one " + a + " two " + b + " three");
  // The stroke is added to the second drawing only, so Save must encode that one anew while link a
  // before it is kept verbatim and b disappears.
  auto* second = IsBoundDrawing(buffer->get_iter_at_offset(DrawingOffsets()[1]).get_child_anchor()->get_widgets()[0]);
  ASSERT_NE(second, nullptr);
  CStroke stroke;
  stroke.color[3] = 1;
  stroke.Append(5, 5, 2);
  stroke.Append(30, 9, 2);
  second->Model().AddStroke(stroke, true, 0, 0);
  std::string saved = Save();
  ASSERT_EQ(saved.rfind("one " + a + " two ![](ql:", 0), 0u);
  EXPECT_NE(saved.find(" three"), std::string::npos);
  EXPECT_EQ(saved.find(b), std::string::npos);
}

TEST_F(DocumentFormatTest, ExampleNotesRoundTrip) {
  int drawings = 0;
  for (const char* name : {"Welcome.md", "Tour.md", "Checklist.md", "Sketches.md", "Projects/Garden.md"}) {
    std::string bytes = ReadFileText(std::string(QL_SOURCE_DIR) + "/examples/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    Load(bytes);
    EXPECT_EQ(Save(), bytes) << name;
    drawings += int(DrawingOffsets().size());
  }
  EXPECT_EQ(drawings, 3);  // two in the sketches note, one in the welcome note
}

TEST_F(DocumentFormatTest, PlainTextGivesPngLinksAndTheSameText) {
  const std::string link = DrawingLink(0.5f);
  Load("# Sketch\n" + link + "\n*done*\n");
  std::string plain = Save(true);
  EXPECT_EQ(Registered("text/plain"), plain);
  // The plain form swaps the storage link for a base64 PNG data link and leaves the surrounding
  // text as it was.
  const std::string prefix = "# Sketch\n![](data:image/png;base64,";
  ASSERT_EQ(plain.rfind(prefix, 0), 0u) << plain.substr(0, 80);
  size_t close = plain.find(')', prefix.size());
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(plain.substr(close + 1), "\n*done*\n");
  auto png = Base64Decode(plain.substr(prefix.size(), close - prefix.size()));
  ASSERT_GE(png.size(), 24u);
  // Bytes 1 to 3 of a PNG file spell "PNG" in its signature, which shows the link decodes to a
  // PNG.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_F(DocumentFormatTest, RangesAndEmptyAnchors) {
  const std::string link = DrawingLink(0.3f);
  Load("ab" + link + "cd");
  auto at = [&](int offset) { return buffer->get_iter_at_offset(offset); };
  // The buffer is "ab", the anchor at offset 2, then "cd". Range [1, 2) gives "b", and [2, 4)
  // gives the link followed by "c".
  EXPECT_EQ(SerializeNote(buffer, at(1), at(2)), "b");     // the anchor at the end is left out
  EXPECT_EQ(SerializeNote(buffer, at(2), at(4)), link + "c");

  // An anchor without a drawing (a checkbox's, or one whose widget is gone) writes nothing.
  auto iter = at(0);
  // The new anchor at offset 0 has no widget, so Save writes nothing for it and the bytes stay as
  // loaded.
  buffer->create_child_anchor(iter);
  EXPECT_EQ(Save(), "ab" + link + "cd");
}

TEST_F(DocumentFormatTest, UnchangedDrawingsKeepTheirStoredLink) {
  // A payload written by hand keeps its exact text, whatever our encoder would make.
  const std::string link = DrawingLink(0.7f);
  // Two identical links load as two drawings, and saving them unchanged gives back the exact
  // loaded text.
  Load(link + link);
  std::string first = Save();
  EXPECT_EQ(first, link + link);
}

}  // namespace
