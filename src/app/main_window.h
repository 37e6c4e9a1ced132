#pragma once

#include <glib/gi18n.h>
#include <gtkmm.h>
#include <gtksourceviewmm.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/early_keys.h"
#include "app/export_ui.h"
#include "app/note_export.h"
#include "app/pen_toolbar.h"
#include "app/saver_bars.h"
#include "app/shortcuts.h"
#include "app/style_choice.h"
#include "app/window_menu.h"
#include "app/window_style.h"
#include "document/main_loop_clock.h"
#include "document/note_saver.h"
#include "document/safe_file_writer.h"
#include "document/note_document.h"
#include "editor/notebook.h"
#include "find/note_finder.h"
#include "tree/navigation_view.h"
#include "tree/tree_host.h"

// The one top-level window: sidebar, editor, search bar and pen toolbar.
// Its editor is the document that the note saver keeps on disk; the window
// shows the saver's states in its bars and asks its questions.
class CMainWindow : public Gtk::ApplicationWindow, public CTreeHost {
public:
  explicit CMainWindow(const Glib::RefPtr<Gtk::Application>& application);
  ~CMainWindow() override;

  // Dispatcher behind the menu check items, window actions and colours.
  void OnAction(const std::string& name, int kind, int value);
  void OnLinkActivated(const Glib::ustring& target);

  // Opening and saving notes. OpenDocument is false when it refused to
  // leave the open note because its changes could not be saved.
  bool OpenDocument(const std::string& notePath);
  // Saves now, after any save still being written; false when the
  // editor's changes are not on disk.
  bool SaveDocument() { return saver->Save(); }
  void SetActiveDocument(const std::string& notePath);
  // One autosave decision at monotonic time `now` (microseconds); the
  // file is written in the background.
  bool AutosaveTick(gint64 now) { return saver->AutosaveTick(now); }
  // The session ends (a signal, the application's shutdown): saves the
  // configuration and the open note, once, asking nothing.
  void EndSession();
  bool SaveInProgress() const { return saver->Busy(); }
  // Waits for the save being written and takes in its result.
  void FinishSave() { saver->FinishWrite(); }
  // Compares the open note with its file, as a reported change of the
  // file does: reloads it, or keeps both versions when both changed.
  void CheckNoteOnDisk() { saver->CheckDisk(); }
  // What keeps the open note on disk; its signals tell what happened.
  CNoteSaver& Saver() { return *saver; }

  // Exports the open note to the name chosen in the export dialog, with
  // its PDF filter selected or not.
  void ExportTo(const std::string& chosen, bool pdfFilter) { export_ui.ExportTo(chosen, pdfFilter); }
  CNoteExport& NoteExport() { return note_export; }

  void LoadConfig();
  void SaveConfig();

  // Pen colours of the configuration (numbered from 1).
  void ReadColor(int n, float& r, float& g, float& b) { pen_toolbar.ReadColor(n, r, g, b); }
  void WriteColor(int n, float r, float g, float b) { pen_toolbar.WriteColor(n, r, g, b); }
  void WriteColorRules() { pen_toolbar.WriteColorRules(style->Dark()); }

  // What the note tree asks of the window.
  bool OpenNote(const std::string& notePath) override;
  // The open note's new path after a rename or move of it or of a folder
  // above it; the editor's folder follows (pasted images, links, export).
  void RenameOpenNote(const std::string& notePath) override;
  // The window's title, the saver and the note's folder follow the open
  // note's new path.
  void FollowRename(const std::string& notePath);
  bool SaveOpenNote() override;
  const std::string& OpenNotePath() const override { return open_note_path; }
  // True until the note named by the configuration has been opened and
  // the sidebar has read the notes base.
  bool FirstOpenPending() const { return first_open.connected() || tree_load.connected(); }
  const std::string& CurrentNotePath() const override { return current_note_path; }
  const std::string& ConfigPath() const { return config_path; }
  const std::string& DefaultNotesPath() const { return default_notes_path; }
  const std::string& ResourcePath() const { return resource_path; }
  // The notes base the window started with; a new one in the
  // configuration waits for the next start.
  const std::string& NotesBase() const { return notes_base; }
  Json::Value& Config() { return config; }
  CNotebook& Notebook() { return notebook; }
  CNavigationView& NavigationView() { return navigation; }
  Gtk::SearchBar& SearchBar() { return search_bar; }
  Gtk::SearchEntry& SearchEntry() { return search_entry; }
  Gtk::ScrolledWindow& Sidebar() { return sidebar; }
  Gtk::CheckMenuItem& HideSidebarItem() { return menu.HideSidebarItem(); }
  Gtk::CheckMenuItem& FullRenderingItem() { return menu.FullRenderingItem(); }
  Gtk::MenuBar& MenuBar() { return menu.MenuBar(); }
  Gtk::HeaderBar& HeaderBar() { return menu.HeaderBar(); }
  bool UsesHeaderBar() const { return use_headerbar; }
  Glib::RefPtr<Gtk::Builder> ToolbarBuilder() { return pen_toolbar.Builder(); }
  Gtk::Toolbar* Toolbar() { return pen_toolbar.Toolbar(); }
  Glib::RefPtr<Gdk::Cursor> PenCursor(int mode) { return pen_toolbar.PenCursor(mode); }
  // How notes reach the disk; tests make its steps fail.
  CSafeFileWriter& NoteWriter() { return saver->Writer(); }
  // Shown while the open note cannot be saved, and after a conflict copy
  // was made (which it offers to open).
  Gtk::InfoBar& SaveErrorBar() { return bars->SaveErrorBar(); }
  Gtk::InfoBar& ConflictBar() { return bars->ConflictBar(); }
  // Shown while the open note is read-only, saying why.
  Gtk::InfoBar& ReadOnlyBar() { return bars->ReadOnlyBar(); }
  const Gtk::Label& ReadOnlyLabel() const { return bars->ReadOnlyLabel(); }
  const std::string& ConflictCopyPath() const { return saver->ConflictCopyPath(); }
  // The conflict bar's choices: the editor's version goes over the note
  // and the other program's into the conflict copy, or the other way round.
  void KeepMine() { saver->KeepMine(); }
  void TakeTheirs() { saver->TakeTheirs(); }
  // Versions from other programs counted since the conflict copy was made.
  int ExternalChanges() const { return saver->ExternalChanges(); }
  // Whether the editor holds the version the conflict copy keeps, with the
  // note's newer version waiting until the user pauses.
  bool ReloadWaiting() const { return saver->ReloadWaiting(); }
  // Search, quick switcher, backlinks and links that lead nowhere.
  CNoteFinder& Finder() { return *finder; }

  // The "style" preference: light, dark or the desktop's; it applies at
  // once and goes into the configuration.
  void SetStyle(style_choice::EStyle chosen) { style->Set(chosen); }
  style_choice::EStyle Style() const { return style->Preference(); }
  // Whether the dark style shows now.
  bool DarkStyle() const { return style->Dark(); }
  // Follows the desktop's colour scheme through the Settings portal on
  // `bus` (the application's session bus from the start).
  void FollowDesktop(GDBusConnection* bus) { style->FollowDesktop(bus); }

private:
  void DetectPaths();
  void ConnectSearch();
  void OpenPreferences();
  bool OnDelete(GdkEventAny* event);
  std::string NoteFile(const std::string& notePath);
  void ReplaceText(const std::string& text);
  bool OnKeyEvent(GdkEventKey* event);
  // The absolute folder of a note path's file.
  std::string NoteFolder(const std::string& notePath);
  void ShowSearchResult(bool found);
  void SearchNext();
  void SearchPrevious();
  void BuildFind(const Glib::RefPtr<Gtk::CssProvider>& style);

  std::string open_note_path;
  std::string current_note_path;
  std::string notes_base;
  // Keys typed before the first note is shown, handed on once it is.
  CEarlyKeys early_keys;
  sigc::connection close_connection, autosave_connection;
  // The note named by the configuration, opened once the window is drawn.
  bool OpenFirstNote();
  std::string first_note;
  sigc::connection first_drawn, first_open, tree_load;
  Gtk::HBox main_box{false, 0};
  std::string config_path, default_notes_path, resource_path;
  Json::Value config;
  Gtk::ScrolledWindow sidebar;
  Gtk::TreeView tree_view;
  CNavigationView navigation;
  Gtk::VBox editor_column{false, 0};
  CNoteExport note_export;
  Gtk::ScrolledWindow editor_scroll;
  CNotebook notebook;
  Glib::RefPtr<Gsv::Buffer> source_buffer;
  CMainLoopClock clock;
  // The bars that show the saver's states, following its signals; they
  // outlive the saver.
  std::unique_ptr<CSaverBars> bars;
  // Made once the notes base is known; destroyed before the editor it saves.
  std::unique_ptr<CNoteSaver> saver;
  Gtk::SearchBar search_bar;
  Gtk::SearchEntry search_entry;
  CPenToolbar pen_toolbar{*this, config, notebook, [this](int n) { OnAction("color" + std::to_string(n), 0, n); }};
  // Made with the configuration; the style sheet's provider is its own.
  std::unique_ptr<CWindowStyle> style;
  CShortcuts shortcuts;
  bool use_headerbar = false;
  CExportUi export_ui{*this, note_export, notebook,
                      [this]() { return open_note_path.empty() ? std::string() : NoteFile(open_note_path); }};
  CWindowMenu menu;
  Gtk::VBox outer_box{false, 0};
  std::unique_ptr<CNoteFinder> finder;
};
