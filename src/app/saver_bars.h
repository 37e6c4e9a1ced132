#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

#include "document/note_saver.h"

// What the note saver reports, shown: save failures, conflict copies and
// notes shown read-only, in bars over the editor, and the question before
// a close loses changes. The window says what opening a copy means.
class CSaverBars {
public:
  static constexpr int kKeepMineResponse = 3, kTakeTheirsResponse = 4;
  struct SHooks {
    std::function<std::string()> open_note;  // the note the window shows
    std::function<void()> save;              // "Try Again"
    // Opens a conflict copy; false when it could not be opened.
    std::function<bool(const std::string& copy)> open_copy;
    std::function<void(const std::string& copy)> copy_made;
  };

  // Packs the bars into `column`, hidden until there is something to say.
  CSaverBars(Gtk::Window& parent, CNoteSaver& saver, Gtk::Box& column, SHooks hooks);

  Gtk::InfoBar& SaveErrorBar() { return save_error_bar; }
  Gtk::InfoBar& ConflictBar() { return conflict_bar; }
  Gtk::InfoBar& ReadOnlyBar() { return read_only_bar; }
  const Gtk::Label& ReadOnlyLabel() const { return read_only_label; }

private:
  void BuildReadOnlyBar(Gtk::Box& column);
  void ShowSaveError(const std::string& cause, bool refused);
  void ShowConflict(const CNoteSaver::SConflict& conflict);
  // The conflict bar's choices, before its other button, with the text
  // above them.
  void AddConflictChoices();
  void OnSaveErrorResponse(int response);
  void OnConflictResponse(int response);
  bool ConfirmCloseWithoutSaving(const std::string& cause);

  Gtk::Window& parent;
  CNoteSaver& saver;
  SHooks hooks;
  Gtk::Button* keep_button = nullptr;
  Gtk::Button* take_button = nullptr;
  Gtk::InfoBar save_error_bar, conflict_bar;
  Gtk::Label save_error_label, conflict_label;
  Gtk::InfoBar read_only_bar;
  Gtk::Label read_only_label;
};
