#pragma once

#include <gtksourceviewmm/buffer.h>
#include <sigc++/sigc++.h>

#include <functional>
#include <string>

#include "document/saved_document.h"

// The open note apart from its view: the buffer, its change times, the
// note's folder, whether the user may change it, and the user's latest
// input. It is the document the saver keeps on disk. The view that knows
// how anchored objects show gives it the note format (`SFormat`); the view
// and the window follow its signals rather than reach into it.
class CNoteDocument : public ISavedDocument {
public:
  // The note format's two directions over the buffer.
  struct SFormat {
    std::function<std::string(const Gtk::TextIter& start, const Gtk::TextIter& end)> serialize;
    std::function<bool(Gtk::TextIter& where, const std::string& bytes)> deserialize;
  };

  explicit CNoteDocument(Glib::RefPtr<Gsv::Buffer> buffer);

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

  // ISavedDocument
  std::string SerializeText() const override;
  void LoadText(const std::string& bytes, bool keepLine) override;
  SChangeTimes ChangeTimes() const override { return times; }
  void SetChangeTimes(const SChangeTimes& changeTimes) override { times = changeTimes; }
  void SetReadOnly(bool readOnly) override;
  gint64 LastInput() const override { return last_input; }

  // The text changed (after the change times were updated).
  sigc::signal<void>& signal_changed() { return changed; }
  // Text is about to be loaded: its folder must be known by then.
  sigc::signal<void>& signal_loading() { return loading; }
  // The user may, or may no longer, change the text.
  sigc::signal<void, bool>& signal_read_only() { return read_only_changed; }

private:
  Glib::RefPtr<Gsv::Buffer> buffer;
  SFormat format;
  std::string directory;
  SChangeTimes times;
  gint64 last_input = 0;
  bool read_only = false;
  sigc::signal<void> changed, loading;
  sigc::signal<void, bool> read_only_changed;
};
