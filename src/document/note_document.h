#pragma once

#include <gtksourceviewmm/buffer.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <string>

#include "document/saved_document.h"
#include "document/undo_history.h"

class CDrawingModel;
class CUndoManager;
struct SDrawingEdit;

// The open note apart from its view: the buffer, the note format, the
// drawings anchored in the text, the undo history, its change times, the
// note's folder, whether the user may change it, and the user's latest
// input. It is the document the saver keeps on disk. The view makes a
// widget for each drawing it anchors and follows its signals rather than
// reach into it.
class CNoteDocument : public ISavedDocument {
public:
  // The note format's two directions over the buffer.
  struct SFormat {
    std::function<std::string(const Gtk::TextIter& start, const Gtk::TextIter& end)> serialize;
    std::function<bool(Gtk::TextIter& where, const std::string& bytes)> deserialize;
  };

  // What the document asks of the view that shows it.
  struct SViewHooks {
    // A bare anchor came back by undo: the view hides it until its widget
    // is placed again.
    std::function<void(const Gtk::TextIter& start, const Gtk::TextIter& end)> bare_anchor;
    // The text was put in anew as a step not recorded for undo.
    std::function<void()> replaced;
  };

  explicit CNoteDocument(Glib::RefPtr<Gsv::Buffer> buffer);
  ~CNoteDocument() override;
  // Registers the note formats and takes over the buffer's undo.
  void Initialise(SViewHooks hooks);

  Glib::RefPtr<Gsv::Buffer> Buffer() const { return buffer; }
  void SetFormat(SFormat noteFormat) { format = std::move(noteFormat); }

  // The folder of the note's file, where its images are found; empty
  // when no note is open.
  void SetDirectory(const std::string& folder) { directory = folder; }
  const std::string& Directory() const { return directory; }

  // A change now (monotonic microseconds): the latest, and the first when
  // none was pending.
  void NoteChange(gint64 now);
  // The user pressed a key or clicked now.
  void NoteInput(gint64 now) { last_input = now; }
  bool ReadOnly() const { return read_only; }

  // Empties a buffer. Deleting text that still carries many tag toggles
  // (a long highlighted note) costs seconds in the toolkit; without the
  // tags it takes milliseconds.
  static void Empty(const Glib::RefPtr<Gtk::TextBuffer>& buffer);

  // Inserts a drawing at `where`, which ends up after it; the view is told
  // through `signal_drawing_anchored`.
  void InsertDrawing(GtkTextBuffer* buffer, GtkTextIter* where, std::shared_ptr<CDrawingModel> model);
  // Runs `insert`, which puts note text into the buffer as it stands
  // (loading, pasting the private format): no editing aid reacts to it, so
  // opening a note never changes it.
  void InsertVerbatim(const std::function<void()>& insert);
  bool Verbatim() const { return verbatim; }

  // Undo (note_document_undo.cpp).
  CUndoManager& Undo() { return *undo_manager; }
  // What a range holds, and putting it back at an offset (the characters
  // it took).
  SUndoContent CaptureContent(const GtkTextIter& start, const GtkTextIter& end);
  int InsertContent(int offset, const SUndoContent& content);
  // A pen gesture changed the drawing at `offset`: one step of the user's.
  void DrawingEdited(int offset, std::shared_ptr<const SDrawingEdit> edit);

  // ISavedDocument
  std::string SerializeText() const override;
  void LoadText(const std::string& bytes, bool keepLine) override;
  SChangeTimes ChangeTimes() const override { return times; }
  void SetChangeTimes(const SChangeTimes& changeTimes) override { times = changeTimes; }
  void SetReadOnly(bool readOnly) override;
  gint64 LastInput() const override { return last_input; }
  const SSynced& Synced() const override { return synced; }
  void SetSynced(SSynced file) override { synced = std::move(file); }
  void Saved(const std::string& notePath) override { saved.emit(notePath); }
  void Reloaded() override { reloaded.emit(); }

  // The open note is known by another path now (it or a folder above it
  // was renamed or moved); empty when no note is open.
  void Renamed(const std::string& notePath) { renamed.emit(notePath); }

  // The text changed (after the change times were updated).
  sigc::signal<void>& signal_changed() { return changed; }
  // Text is about to be loaded: its folder must be known by then.
  sigc::signal<void>& signal_loading() { return loading; }
  // The user may, or may no longer, change the text.
  sigc::signal<void, bool>& signal_read_only() { return read_only_changed; }
  // The note's file holds the text now (its note path).
  sigc::signal<void, const std::string&>& signal_saved() { return saved; }
  // The text was read again from another program's version.
  sigc::signal<void>& signal_reloaded() { return reloaded; }
  // The open note's new path.
  sigc::signal<void, const std::string&>& signal_renamed() { return renamed; }
  // A drawing was anchored in the text (loading, pasting, undo, the pen).
  sigc::signal<void, GtkTextChildAnchor*, const std::shared_ptr<CDrawingModel>&>& signal_drawing_anchored() {
    return drawing_anchored;
  }

private:
  void ApplyDrawingEdit(int offset, const SObjectEdit& edit, bool undo);

  Glib::RefPtr<Gsv::Buffer> buffer;
  SViewHooks view_hooks;
  std::unique_ptr<CUndoManager> undo_manager;
  bool verbatim = false;
  SFormat format;
  std::string directory;
  SChangeTimes times;
  gint64 last_input = 0;
  bool read_only = false;
  SSynced synced;
  sigc::signal<void> changed, loading, reloaded;
  sigc::signal<void, const std::string&> saved, renamed;
  sigc::signal<void, bool> read_only_changed;
  sigc::signal<void, GtkTextChildAnchor*, const std::shared_ptr<CDrawingModel>&> drawing_anchored;
};
