#pragma once

#include <gtkmm.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "tree/navigation_tree_store.h"
#include "tree/tree_files.h"
#include "tree/tree_host.h"
#include "tree/tree_keys.h"
#include "tree/tree_observer.h"
#include "tree/tree_rules.h"

// The sidebar's note tree: reads the notes base into the model, keeps the
// folders' expanded state on disk, and turns edits of the tree into file
// operations. Talks to the window of the open note only through the host
// given to Attach; without one (tests) those calls are skipped.
class CNavigationView {
public:
  CNavigationView();
  CNavigationView(const CNavigationView&) = delete;
  CNavigationView& operator=(const CNavigationView&) = delete;

  void SetBasePath(const std::string& path);
  // With `loadNow` false the notes base is read only by LoadTopLevel, or
  // by the first operation that needs the rows, so that a window can show
  // before a large base is read.
  void Attach(CTreeHost* host, Gtk::TreeView* view, bool loadNow = true);
  // Starts reading the notes base on a thread of its own, for the
  // LoadTopLevel to come.
  void ReadTopLevelAhead();
  // The initial load: the top level, the folders stored as expanded and
  // the current note selected. Once; later calls do nothing.
  void LoadTopLevel();

  // Walking the tree (actions "next-note" and "prev-note").
  void NextNote();
  void PreviousNote();
  // Selects the row of a note path, loading and expanding folders on the way.
  void SelectPath(const Glib::ustring& notePath);

  std::string RowPath(const Gtk::TreeModel::const_iterator& row) const;
  // Reads notes base + `folder` into the children of `parent`, or into the
  // top level when `parent` is not set.
  void Populate(const std::string& folder, const Gtk::TreeModel::iterator& parent);
  void AddNewEntryRow(const Gtk::TreeModel::iterator& folder);
  // Lists a note made outside the tree (a conflict copy) in its folder,
  // when the tree has read that folder; one read later finds it anyway.
  void ShowNewNote(const std::string& notePath);
  void ReparentChildren(const std::string& folder, const Gtk::TreeNodeChildren& children);
  void FollowOpenNote(const std::string& oldPath, const std::string& newPath);
  int CompareRows(const Gtk::TreeModel::iterator& a, const Gtk::TreeModel::iterator& b);
  int CompareIters(const GtkTreeIter* a, const GtkTreeIter* b) const;

  bool OnTestExpandRow(const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path& path);
  void OnRowExpanded(const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path& path);
  void OnRowCollapsed(const Gtk::TreeModel::iterator& row, const Gtk::TreeModel::Path& path);

  void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
  void RenderName(Gtk::CellRenderer* renderer, const Gtk::TreeModel::iterator& row);
  void OnEditingStarted(Gtk::CellEditable* editable, const Glib::ustring& path);
  void OnNameEdited(const Glib::ustring& path, const Glib::ustring& text);
  bool OnButtonPress(GdkEventButton* event);
  // Asks for confirmation, closes the open note, then moves the selected
  // note or folder to the trash, or deletes it for good where the file
  // system has no trash.
  void OnDelete();
  // Trashes the row's file or directory, or deletes it `forGood`; the row
  // goes only if that worked.
  bool DeleteRow(const Gtk::TreeModel::iterator& row, bool forGood = false);
  // Moves a row's entry to the folder of `dest` (drag and drop).
  bool MoveRow(const Gtk::TreeModel::Path& source, const Gtk::TreeModel::Path& dest);
  // Creates the note at a note path as the "+" row does, with the same
  // checks of its name, making the folders that lead to it; then selects
  // and opens it. False when it was refused (the user is told why).
  bool CreateNoteAt(const std::string& notePath);
  // Told of the tree's changes on disk; null for none.
  void SetObserver(CTreeObserver* treeObserver) { observer = treeObserver; }

  const CNavigationTreeStore::Columns& Columns() const { return columns; }
  Glib::RefPtr<CNavigationTreeStore> Store() const { return store; }
  const std::string& BasePath() const { return base_path; }
  Gtk::Menu& ContextMenu() { return context_menu; }
  // The last refusal or failure shown to the user; null when none.
  Gtk::MessageDialog* ProblemDialog() { return problem_dialog.get(); }

private:
  struct SFolderRead {
    bool ok = false;
    std::vector<SLevelEntry> entries;  // sorted
    std::string error;
  };
  void FillFromRead(const std::string& folder, const Gtk::TreeModel::iterator& parent, const SFolderRead& read);
  // Puts sorted entries into a level, its "+" row (if any) staying last.
  void FillLevel(const std::string& dir, const Gtk::TreeModel::iterator& parent,
                 const std::vector<SLevelEntry>& entries);
  void RenameRow(const Gtk::TreeModel::iterator& row, const std::string& typed);
  Gtk::TreeModel::iterator InsertBefore(const Gtk::TreeModel::iterator& entry, const std::string& name,
                                        const char* ext, int type);
  void CreateFolder(const Gtk::TreeModel::iterator& entry, const std::string& name);
  void CreateNote(const Gtk::TreeModel::iterator& entry, const std::string& typed);
  // The level of a folder's rows when the tree has read it; false when
  // it has not (the folder's first read finds its entries itself).
  bool LoadedLevel(const std::string& folder, Gtk::TreeModel::iterator& entry);
  // The rows of a folder read so far, down through the folders above it;
  // false when it is not in the tree or not read yet.
  bool LoadedRows(const std::string& folder, Gtk::TreeModel::Children& rows);
  void SetExpandAttribute(const Gtk::TreeModel::iterator& folder, const char* value);
  void ExpandAndSelect(const Gtk::TreeNodeChildren& rows);
  // The view's cursor row; empty when there is none.
  Gtk::TreeModel::Path CursorPath() const;
  void MoveCursorAndActivate(const Gtk::TreeModel::Path& path);
  // Asks the host to open a note; when it keeps the open one instead, the
  // cursor and selection go back to that.
  bool OpenNote(const std::string& notePath);
  // Lets the host save the open note before the entry at `notePath` moves
  // or goes, when that is the note or a folder above it; false when the
  // note's edit could not be saved.
  bool SaveBeforeMoving(const std::string& notePath);
  std::string CurrentNotePath() const;
  // A name the user may give; refusals of a non-empty name are shown.
  bool AcceptName(const std::string& name);
  // The same for a note, whose name `stem` is then the typed one without
  // a typed ".md" ending.
  bool AcceptNoteName(const std::string& typed, std::string& stem);
  // After a note moved to another folder: the pictures it shows from
  // ".images" come along; what could not come is shown.
  void CarryImages(const std::string& oldPath, const std::string& newPath);
  // Tells the user in a dialog beside the window, without waiting.
  void ShowProblem(const std::string& primary, const std::string& secondary);
  // A failed file operation: a line on standard error and a dialog.
  void ReportFailure(const std::string& what, const std::string& name, const std::string& error);

  CNavigationTreeStore::Columns columns;
  std::string base_path;
  CTreeHost* host = nullptr;
  CTreeObserver* observer = nullptr;
  Gtk::TreeView* tree_view = nullptr;
  Glib::RefPtr<CNavigationTreeStore> store;
  Gtk::Menu context_menu;
  CTreeKeys keys;
  CTreeFiles files;
  std::unique_ptr<Gtk::MessageDialog> problem_dialog;
  bool filling = false;  // FillLevel is putting rows in their order
  bool loaded = false;   // LoadTopLevel has run
  // The notes base, read on a thread of its own while the window shows.
  std::future<SFolderRead> top_level_read;
  sigc::connection editing_started_connection, edited_connection, row_activated_connection,
      test_expand_connection, row_expanded_connection, row_collapsed_connection,
      button_press_connection;
};
