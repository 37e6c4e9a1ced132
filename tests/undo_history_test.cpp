// The undo history against a model buffer: user edits are recorded, the
// editor's anchors ('@') come and go unrecorded, and undo and redo must
// still take back exactly the user's text.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "document/undo_history.h"

namespace {

// length is the byte count of the text.
SUndoContent Content(const std::string& text) {
  SUndoContent content;
  content.text = text;
  content.length = int(text.size());
  return content;
}

std::string WithoutAnchors(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '@'), text.end());
  return text;
}

// Stands in for the editor: each edit is applied to text and reported to history, while anchors
// are reported outside any action.
struct Model {
  std::string text;
  CUndoHistory history;

  void Type(int at, const std::string& chars) {
    history.BeginAction();
    history.Inserted(at, Content(chars));
    text.insert(size_t(at), chars);
    history.EndAction();
  }
  void Delete(int at, int count) {
    history.BeginAction();
    // The deleted text is captured before it is erased, so undo can put it back.
    history.Deleted(at, Content(text.substr(size_t(at), size_t(count))));
    text.erase(size_t(at), size_t(count));
    history.EndAction();
  }
  void PlaceAnchor(int at) {
    history.ObjectInserted(at);
    text.insert(size_t(at), "@");
  }
  void EraseAnchor(int at) {
    history.ObjectErased(at);
    text.erase(size_t(at), 1);
  }
  void Undo() {
    // Records are applied last to first; an insert is undone by erasing its length at its offset,
    // keeping that text for redo, and a deletion by reinserting its saved text.
    auto& step = history.NextUndo();
    for (auto r = step.rbegin(); r != step.rend(); ++r) {
      if (r->insert) {
        r->content = Content(text.substr(size_t(r->offset), size_t(r->length)));
        text.erase(size_t(r->offset), size_t(r->length));
      } else {
        text.insert(size_t(r->offset), r->content.text);
      }
    }
    // Undone is called after the text is changed, so that step becomes the next redo.
    history.Undone();
  }
  void Redo() {
    auto& step = history.NextRedo();
    for (auto& r : step) {
      if (r.insert) {
        text.insert(size_t(r.offset), r.content.text);
        // The length is restored from the saved content, so a later undo erases exactly what was
        // reinserted.
        r.length = r.content.length;
      } else {
        r.content = Content(text.substr(size_t(r.offset), size_t(r.length)));
        text.erase(size_t(r.offset), size_t(r.length));
      }
    }
    history.Redone();
  }
};

TEST(UndoHistoryTest, TypingMergesByWordAndDeletingByRun) {
  Model m;
  for (char c : std::string("hello world")) m.Type(int(m.text.size()), std::string(1, c));
  // Letters typed one at a time merge into words, and the space is a step of its own.
  EXPECT_EQ(m.history.UndoSteps().size(), 3u);  // "hello", " ", "world"
  m.Undo();
  EXPECT_EQ(m.text, "hello ");
  m.Redo();
  // Backspace three times, then the Delete key twice at the start.
  for (int i = 0; i < 3; ++i) m.Delete(int(m.text.size()) - 1, 1);
  m.Delete(0, 1);
  m.Delete(0, 1);
  EXPECT_EQ(m.text, "llo wo");
  m.Undo();
  EXPECT_EQ(m.text, "hello wo");
  m.Undo();
  EXPECT_EQ(m.text, "hello world");
  // A break (the cursor moved) starts a new step.
  m.Type(5, "!");
  m.history.Break();
  m.Type(6, "?");
  // Only the "?" typed after the break is taken back.
  m.Undo();
  EXPECT_EQ(m.text, "hello! world");
}

TEST(UndoHistoryTest, AnchorsAtTheEdgesStayOutsideAndInsideAreTakenAlong) {
  struct Case {
    const char* name;
    int anchor;  // placed after typing "abc" at 2 into "xxyy"
    const char* afterUndo;
  } cases[] = {
      {"before the typed text", 2, "xx@yy"},
      {"inside it", 3, "xxyy"},
      {"after it", 5, "xx@yy"},
      {"far before", 0, "@xxyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.text = "xxyy";
    m.Type(2, "abc");
    m.PlaceAnchor(c.anchor);
    m.Undo();
    EXPECT_EQ(m.text, c.afterUndo);
    m.Redo();
    EXPECT_EQ(WithoutAnchors(m.text), "xxabcyy");
  }
  // A deletion undone puts its text back in front of an anchor placed at
  // the point.
  Model m;
  m.text = "ab[ ]";
  m.Delete(0, 2);
  m.PlaceAnchor(0);
  m.Undo();
  // The restored "ab" goes in front of the anchor placed at offset 0.
  EXPECT_EQ(m.text, "ab@[ ]");
}

TEST(UndoHistoryTest, RandomEditsWithAnchorsUndoAndRedoExactly) {
  // A fixed seed makes every round reproducible.
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    Model m;
    m.text = "The quick brown fox.";
    const std::string initial = m.text;
    std::vector<std::string> states = {WithoutAnchors(m.text)};
    for (int op = 0; op < 30; ++op) {
      int size = int(m.text.size());
      switch (rng() % 5) {
        case 0:
        case 1:
          // Cases 0 and 1 both type, so typing is twice as likely as the other edits.
          m.Type(int(rng() % unsigned(size + 1)), std::string(1, char('a' + rng() % 26)));
          break;
        case 2:
          if (size > 0) {
            int at = int(rng() % unsigned(size));
            // The count runs from 1 to at most 4 and never past the end of the text.
            m.Delete(at, 1 + int(rng() % unsigned(std::min(4, size - at))));
          }
          break;
        case 3:
          m.PlaceAnchor(int(rng() % unsigned(size + 1)));
          // continue skips the break and the saved state, so anchors add no undo steps.
          continue;
        case 4: {
          size_t at = m.text.find('@');
          if (at != std::string::npos) m.EraseAnchor(int(at));
          continue;
        }
      }
      m.history.Break();  // one step per edit
      states.push_back(WithoutAnchors(m.text));
    }
    const std::string final = WithoutAnchors(m.text);
    // Anchors may come and go between undos as well.
    size_t steps = m.history.UndoSteps().size();
    // One state is saved before any edit and one after each step, hence steps + 1.
    ASSERT_EQ(steps + 1, states.size());
    for (size_t i = steps; i > 0; --i) {
      m.Undo();
      ASSERT_EQ(WithoutAnchors(m.text), states[i - 1]) << "round " << round << " undo to " << i - 1;
      // The modulus is size + 1, so an anchor may also be placed at the very end.
      if (rng() % 3 == 0) m.PlaceAnchor(int(rng() % (m.text.size() + 1)));
    }
    EXPECT_EQ(WithoutAnchors(m.text), WithoutAnchors(initial));
    for (size_t i = 1; i <= steps; ++i) {
      m.Redo();
      ASSERT_EQ(WithoutAnchors(m.text), states[i]) << "round " << round << " redo to " << i;
      size_t at = m.text.find('@');
      if (rng() % 3 == 0 && at != std::string::npos) m.EraseAnchor(int(at));
    }
    EXPECT_EQ(WithoutAnchors(m.text), final);
  }
}

// Tags an object edit with an id so the test can tell which edit the history hands back.
struct Edit : SObjectEdit {
  int id;
  explicit Edit(int n) : id(n) {}
};

TEST(UndoHistoryTest, PenEditsAreStepsThatMoveWithTheText) {
  CUndoHistory history;
  SUndoContent ab;
  ab.text = "ab";
  ab.length = 2;
  history.Inserted(0, ab);                         // "ab"
  // Inserted and Edited are called outside BeginAction and EndAction here, and they still give two
  // steps.
  history.Edited(1, std::make_shared<Edit>(1));    // the object at 1
  history.ObjectInserted(0);                       // an anchor placed in front
  history.ObjectInserted(5);                       // and one well after
  ASSERT_EQ(history.UndoSteps().size(), 2u);
  const SUndoRecord& edit = history.NextUndo().front();
  ASSERT_TRUE(edit.edit);
  EXPECT_EQ(static_cast<Edit&>(*edit.edit).id, 1);
  // The anchor inserted at 0 moves the edit from offset 1 to 2; the one at 5 lies after it and
  // changes nothing.
  EXPECT_EQ(edit.offset, 2);
  history.Undone();
  // Typing after an edit never merges into it.
  SUndoContent c;
  c.text = "c";
  c.length = 1;
  // Only the history's Undone and Redone are called, with no text model; the insert that follows
  // still makes a third step.
  history.Redone();
  history.Inserted(3, c);
  EXPECT_EQ(history.UndoSteps().size(), 3u);
}

}  // namespace
