#pragma once

#include <glib/gi18n.h>
#include <gdkmm/cursor.h>
#include <gtkmm.h>
#include <gtksourceviewmm.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/colour_scheme_portal.h"
#include "app/note_export.h"
#include "app/saver_bars.h"
#include "app/shortcuts.h"
#include "app/style_choice.h"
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
  void ExportTo(const std::string& chosen, bool pdfFilter);
  CNoteExport& NoteExport() { return note_export; }

  void LoadConfig();
  void SaveConfig();

  // Pen colours of the configuration (numbered from 1).
  void ReadColor(int n, float& r, float& g, float& b);
  void WriteColor(int n, float r, float g, float b);
  void WriteColorRules();

  // What the note tree asks of the window.
  bool OpenNote(const std::string& notePath) override;
  // The open note's new path after a rename or move of it or of a folder
  // above it; the editor's folder follows (pasted images, links, export).
  void RenameOpenNote(const std::string& notePath) override;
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
  Gtk::CheckMenuItem& HideSidebarItem() { return hide_sidebar_item; }
  Gtk::CheckMenuItem& FullRenderingItem() { return full_rendering_item; }
  Gtk::MenuBar& MenuBar() { return menu_bar; }
  Gtk::HeaderBar& HeaderBar() { return header_bar; }
  bool UsesHeaderBar() const { return use_headerbar; }
  Glib::RefPtr<Gtk::Builder> ToolbarBuilder() { return toolbar_builder; }
  Gtk::Toolbar* Toolbar() { return toolbar; }
  Glib::RefPtr<Gdk::Cursor> PenCursor(int mode) { return pen_cursors[mode]; }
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
  void SetStyle(style_choice::EStyle style);
  style_choice::EStyle Style() const { return style_preference; }
  // Whether the dark style shows now.
  bool DarkStyle() const { return dark_style; }
  // Follows the desktop's colour scheme through the Settings portal on
  // `bus` (the application's session bus from the start).
  void FollowDesktop(GDBusConnection* bus);

private:
  void DetectPaths();
  void BuildMenu();
  void BuildHeaderBar();
  void BuildToolbar();
  void ConnectSearch();
  void OpenPreferences();
  // The configuration's "pressure_curve" to the pen.
  void ApplyPressureCurve();
  void ExportCurrent();
  bool ConfirmReplace(const std::string& file);
  bool OnColorButtonPress(GdkEventButton* event, int n);
  bool OnPenDevice(GdkEventMotion* event);
  bool OnDelete(GdkEventAny* event);
  std::string NoteFile(const std::string& notePath);
  void ReplaceText(const std::string& text);
  bool OnKeyEvent(GdkEventKey* event);
  void HandOnEarlyKeys();
  void ReleaseEarlyKeys();
  // The absolute folder of a note path's file.
  std::string NoteFolder(const std::string& notePath);
  void ShowSearchResult(bool found);
  void SearchNext();
  void SearchPrevious();
  void BuildFind(const Glib::RefPtr<Gtk::CssProvider>& style);
  // The light or dark style (main_window_style.cpp).
  void BuildStyle();
  void ApplyStyle();

  std::string open_note_path;
  std::string current_note_path;
  std::string notes_base;
  // Keys typed before the first note is shown, handed on once it is.
  std::vector<GdkEvent*> early_keys;
  bool holding_keys = true, replaying_keys = false;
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
  Glib::RefPtr<Gdk::Cursor> pen_cursors[4];
  Gtk::SearchBar search_bar;
  Gtk::SearchEntry search_entry;
  Glib::RefPtr<Gtk::Builder> toolbar_builder;
  Glib::RefPtr<Gtk::CssProvider> color_provider;
  Glib::RefPtr<Gtk::CssProvider> style_provider, screen_style;
  std::string light_css, dark_css;
  style_choice::EStyle style_preference = style_choice::EStyle::kSystem;
  bool dark_style = false, style_applied = false;
  std::unique_ptr<CColourSchemePortal> portal;
  sigc::connection theme_watch;
  Gtk::Toolbar* toolbar = nullptr;
  CShortcuts shortcuts;
  bool use_headerbar = false;
  Gtk::HeaderBar header_bar;
  Gtk::MenuButton menu_button;
  Gtk::Menu app_menu;
  Gtk::MenuItem preferences_item{_("Preferences")};
  Gtk::SeparatorMenuItem separator_item;
  Gtk::CheckMenuItem hide_sidebar_item{_("Hide sidebar")};
  Gtk::CheckMenuItem full_rendering_item{_("Full markdown rendering")};
  Gtk::MenuItem export_item{_("Export current")};
  Gtk::VBox outer_box{false, 0};
  Gtk::MenuBar menu_bar;
  Gtk::MenuItem view_item{_("View")};
  std::unique_ptr<CNoteFinder> finder;
};
