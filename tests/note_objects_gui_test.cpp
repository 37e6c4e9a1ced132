// The note document without a view: which object characters hold drawings,
// how they are saved, put back by undo, and edited; and the saver driving
// a real document, with what the document tells its listeners.
#include <gtest/gtest.h>
#include <gtksourceviewmm.h>

#include <memory>
#include <string>
#include <vector>

#include "document/note_document.h"
#include "document/note_objects.h"
#include "document/note_saver.h"
#include "document/undo_manager.h"
#include "ink/drawing_edit.h"
#include "ink/drawing_model.h"
#include "support/note_drawings.h"
#include "support/saver_fixture.h"
#include "support/test_util.h"

namespace {

using pen_rules::ECharKind;

const std::string kTyped = "\xEF\xBF\xBC";  // U+FFFC typed by the user

// A drawing's storage link, as a note holds it.
std::string DrawingLink(int strokes) {
  // Each stroke lies six units below the previous one, so the strokes are distinct. Serialize
  // gives the text a note stores for the drawing, and LoadText turns that text back into an
  // anchored drawing.
  CDrawingModel model;
  for (int i = 0; i < strokes; ++i) {
    CStroke stroke = StraightStroke(4, 4 + 6 * float(i), 40, 10 + 6 * float(i));
    model.AddStroke(stroke, true, 0, 0);
  }
  return model.Serialize();
}

// Fixture with a document over a fresh source buffer. SetUp records every drawing the document
// reports as anchored, so tests can check that the view is told of each drawing once and is given
// the same model the text holds.
class NoteObjectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    document.Initialise({});
    document.signal_drawing_anchored().connect(
        [this](GtkTextChildAnchor* anchor, const std::shared_ptr<CDrawingModel>& model) {
          anchored.push_back({anchor, model});
        });
  }
  Gtk::TextIter At(int offset) { return buffer->get_iter_at_offset(offset); }
  // Offsets count characters, not bytes, so a multi-byte U+FFFC or a whole loaded drawing link
  // counts as one.
  ECharKind Kind(int offset) { return note_objects::CharKindAt(At(offset).gobj()); }
  CDrawingModel* Drawing(int offset) { return note_objects::DrawingAt(At(offset).gobj()); }

  Glib::RefPtr<Gsv::Buffer> buffer = Gsv::Buffer::create();
  // Declared after buffer because members initialise in declaration order, and the document is
  // built from the buffer.
  CNoteDocument document{buffer};
  std::vector<std::pair<GtkTextChildAnchor*, std::shared_ptr<CDrawingModel>>> anchored;
};

TEST_F(NoteObjectsTest, OnlyAnchoredDrawingsAreDrawingsAndEachCharacterIsSavedAsItWas) {
  const std::string link = DrawingLink(2);
  // A typed U+FFFC, a drawing, text, and a link that only looks like one.
  const std::string note = "a" + kTyped + "b" + link + "c ![](ql:not a drawing) d";
  document.LoadText(note, false);
  ASSERT_EQ(anchored.size(), 1u) << "one drawing, told to the view once";
  // The drawing replaced its whole link with one anchored character at offset 3, after 'a', the
  // typed U+FFFC and 'b'.
  EXPECT_EQ(anchored[0].first, At(3).get_child_anchor()->gobj());
  EXPECT_EQ(anchored[0].second.get(), Drawing(3)) << "the model the view is given is the one in the text";
  EXPECT_EQ(Drawing(3)->Strokes().size(), 2u);

  // A bare anchor, as the editor leaves in front of a checkbox.
  buffer->create_child_anchor(buffer->end());
  // The anchor just created is the last character, and bare + 1 is the end iterator, which the
  // cases expect to read as TEXT.
  const int bare = buffer->get_char_count() - 1;

  const struct {
    int offset;
    ECharKind kind;
    bool drawing;
  } cases[] = {{0, ECharKind::TEXT, false},  {1, ECharKind::BLANK, false},        {2, ECharKind::TEXT, false},
               {3, ECharKind::DRAWING, true}, {bare, ECharKind::BARE_ANCHOR, false}, {bare + 1, ECharKind::TEXT, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Kind(c.offset), c.kind) << "offset " << c.offset;
    EXPECT_EQ(Drawing(c.offset) != nullptr, c.drawing) << "offset " << c.offset;
  }
  // The drawing is written back as its link, the typed character as itself, and the bare anchor
  // not at all, so the result equals the loaded note exactly.
  EXPECT_EQ(document.SerializeText(), note) << "the bare anchor is no text; the typed character is";
}

TEST_F(NoteObjectsTest, UndoTakesAwayAndPutsBackDrawingsWithTheirText) {
  const std::string link = DrawingLink(1);
  const std::string note = "x" + link + "y" + kTyped + "z";
  document.LoadText(note, false);
  ASSERT_EQ(anchored.size(), 1u);

  // Captured as undo keeps it: one object per U+FFFC, the drawing by its link.
  SUndoContent content = document.CaptureContent(*At(0).gobj(), *At(5).gobj());
  // Every object character, whether drawing or typed, is captured as U+FFFC in the text. objects
  // holds one entry per such character in order, and the drawing is kept by its link so undo can
  // rebuild it.
  EXPECT_EQ(content.text, "x" + kTyped + "y" + kTyped + "z");
  // length counts five characters: x, the drawing, y, the typed U+FFFC and z.
  EXPECT_EQ(content.length, 5);
  ASSERT_EQ(content.objects.size(), 2u);
  EXPECT_EQ(content.objects[0].kind, SUndoObject::DRAWING);
  EXPECT_EQ(content.objects[0].link, link);
  EXPECT_EQ(content.objects[1].kind, SUndoObject::LITERAL);

  // Grouping the erase in one user action makes the removal of x, the drawing and y a single undo
  // step.
  buffer->begin_user_action();
  buffer->erase(At(0), At(3));
  buffer->end_user_action();
  EXPECT_EQ(document.SerializeText(), kTyped + "z");
  ASSERT_TRUE(document.Undo().CanUndo());
  document.Undo().Undo();
  EXPECT_EQ(document.SerializeText(), note) << "the drawing came back with its strokes";
  // Undo rebuilds the model from its link, so the anchored signal fires a second time, and the
  // model it reports is the one now at offset 1.
  ASSERT_EQ(anchored.size(), 2u) << "and the view is told of it again";
  EXPECT_EQ(anchored[1].second.get(), Drawing(1));
  document.Undo().Redo();
  EXPECT_EQ(document.SerializeText(), kTyped + "z");
}

TEST_F(NoteObjectsTest, APenEditOfADrawingIsOneStepOnItsModel) {
  document.LoadText("q" + DrawingLink(1), false);
  CDrawingModel* model = Drawing(1);
  ASSERT_NE(model, nullptr);
  const gint64 before = document.ChangeTimes().last;

  // The edit records an unchanged size and the stroke already added to the model. DrawingEdited
  // registers the edit for the drawing at offset 1 without adding the stroke again, as the count
  // of 2 shows.
  auto edit = std::make_shared<SDrawingEdit>();
  edit->old_width = edit->new_width = model->Width();
  edit->old_height = edit->new_height = model->Height();
  CStroke added = StraightStroke(2, 2, 8, 8);
  model->AddStroke(added, false, 0, 0);
  edit->added.push_back(model->Strokes().back());
  document.DrawingEdited(1, edit);
  ASSERT_EQ(model->Strokes().size(), 2u);

  document.Undo().Undo();
  EXPECT_EQ(model->Strokes().size(), 1u);
  // Undoing a pen edit moves the change time forward, so the saver has something to write.
  EXPECT_GT(document.ChangeTimes().last, before) << "an undone stroke is a change to save";
  document.Undo().Redo();
  EXPECT_EQ(model->Strokes().size(), 2u);
}

// The saver keeps a real document on disk: what was last synced lives in
// the document, and saves, reloads and renames are told by it.
class DocumentSaverTest : public ::testing::Test {
protected:
  // Gio is set up once for the whole suite, before any fixture is built.
  static void SetUpTestSuite() { Gio::init(); }
  void SetUp() override {
    document.Initialise({});
    document.signal_saved().connect([this](const std::string& note) { told.push_back("saved " + note); });
    document.signal_reloaded().connect([this]() { told.push_back("reloaded"); });
    document.signal_renamed().connect([this](const std::string& note) { told.push_back("renamed " + note); });
  }
  // Waits for any write the saver started before the fixture's members are destroyed.
  void TearDown() override { saver.FinishWrite(); }
  std::string File(const std::string& note) { return base.path() + note; }
  std::string Text() { return document.SerializeText(); }

  TempDir base;
  CFakeClock clock;
  Glib::RefPtr<Gsv::Buffer> buffer = Gsv::Buffer::create();
  CNoteDocument document{buffer};
  // Built after the document, base and clock it takes, and destroyed before them.
  CNoteSaver saver{document, base.path(), clock};
  std::vector<std::string> told;
};

TEST_F(DocumentSaverTest, TheDocumentKnowsItsFileAndTellsOfSavesReloadsAndRenames) {
  const std::string note = "one " + DrawingLink(1) + "\n";
  WriteFileText(File("/n.md"), note);
  ASSERT_TRUE(saver.Open("/n.md"));
  EXPECT_EQ(Text(), note);
  ASSERT_TRUE(document.Synced().bytes);
  EXPECT_EQ(*document.Synced().bytes, note);
  // Synced holds both the bytes and the file identity of the last load or save.
  EXPECT_EQ(document.Synced().identity, note_sync::ReadIdentity(File("/n.md")));

  buffer->insert(buffer->begin(), "new ");
  document.NoteChange(clock.Now());
  ASSERT_TRUE(saver.Save());
  EXPECT_EQ(ReadFileText(File("/n.md")), "new " + note);
  EXPECT_EQ(*document.Synced().bytes, "new " + note);
  EXPECT_EQ(document.Synced().identity, note_sync::ReadIdentity(File("/n.md")));

  // Another program replaces the file; the user is not typing.
  WriteFileText(File("/n.md.tmp"), "theirs\n");
  ASSERT_EQ(rename(File("/n.md.tmp").c_str(), File("/n.md").c_str()), 0);
  // The replacement keeps the path but is a new file. With no unsaved edit, the saver takes the
  // other program's bytes as both the document's text and the synced bytes.
  saver.CheckDisk();
  clock.Advance(60 * G_USEC_PER_SEC);
  EXPECT_EQ(Text(), "theirs\n");
  EXPECT_EQ(*document.Synced().bytes, "theirs\n");

  document.Renamed("/m.md");
  // Each signal fired once, in this order: with the note path for the save and with the new path
  // for the rename.
  EXPECT_EQ(told, (std::vector<std::string>{"saved /n.md", "reloaded", "renamed /m.md"}));
}

}  // namespace
