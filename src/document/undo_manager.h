#pragma once

#include <gtksourceview/gtksource.h>

#include <functional>

#include "document/undo_history.h"

// The source buffer's undo manager. The toolkit's own one records the
// editor's anchors as text and loses its place when they come and go; this
// one records the user's edits in a CUndoHistory, carries its steps past
// the anchors, and puts drawings and anchors back as they were.
class CUndoManager {
public:
  struct Hooks {
    // The range's text and objects.
    std::function<SUndoContent(const GtkTextIter& start, const GtkTextIter& end)> capture;
    // Puts content back at the offset; the characters it took.
    std::function<int(int offset, const SUndoContent& content)> insert;
    // Undoes or redoes an edit of the object at the offset.
    std::function<void(int offset, const SObjectEdit& edit, bool undo)> edit;
    // The text was put in anew as a step not recorded for undo (a note
    // loaded or read again); may be empty.
    std::function<void()> replaced;
  };

  CUndoManager(GtkSourceBuffer* buffer, Hooks hooks);
  ~CUndoManager();
  CUndoManager(const CUndoManager&) = delete;
  CUndoManager& operator=(const CUndoManager&) = delete;

  // Runs an edit of the editor's own that the user should not undo; the
  // object characters it inserts or erases are carried past by the history.
  void Unrecorded(const std::function<void()>& edit);
  // Runs an edit of the user's that places objects (a drawing made by a
  // stroke): their anchors are recorded like typed text.
  void RecordingObjects(const std::function<void()>& edit);
  // An edit inside the object at `offset`, as a step of the user's (or part
  // of the user action around it).
  void Edited(int offset, std::shared_ptr<SObjectEdit> edit);
  // True while an undo or redo changes the buffer.
  bool Replaying() const { return replaying; }

  bool CanUndo() const { return history.CanUndo(); }
  bool CanRedo() const { return history.CanRedo(); }
  void Undo();
  void Redo();
  void BeginNotUndoable() { ++not_undoable; }
  void EndNotUndoable();

private:
  static void OnInsertText(GtkTextBuffer*, GtkTextIter* at, gchar* text, gint bytes, gpointer self);
  static void OnDeleteRange(GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer self);
  static void OnInsertAnchor(GtkTextBuffer*, GtkTextIter* at, GtkTextChildAnchor*, gpointer self);
  static void OnBeginAction(GtkTextBuffer*, gpointer self);
  static void OnEndAction(GtkTextBuffer*, gpointer self);
  static void OnMarkSet(GtkTextBuffer*, GtkTextIter*, GtkTextMark* mark, gpointer self);
  bool Recording() const { return !replaying && not_undoable == 0 && !unrecorded; }
  // Runs a change of the history and tells the toolkit what changed.
  void Notify(bool couldUndo, bool couldRedo);
  void PlaceCursor(int offset);

  GtkTextBuffer* buffer;
  GObject* object;  // the toolkit's side of the manager
  Hooks hooks;
  CUndoHistory history;
  int not_undoable = 0;
  bool replaying = false;
  bool unrecorded = false;
  bool recording_objects = false;
  std::vector<gulong> handlers;
};
