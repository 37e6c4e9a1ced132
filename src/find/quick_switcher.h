#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

// Switching notes by name: a popover over the window whose entry matches
// note paths fuzzily as it is typed (letters in order, word starts and
// runs of letters first). With the entry empty it lists the notes opened
// last, then the others. A name that matches nothing is offered to be
// created. Enter opens the selected note; Escape closes it unchanged.
class CQuickSwitcher : public Gtk::Popover {
public:
  CQuickSwitcher();

  // Pops up with an empty entry; `recent` are the notes opened last,
  // newest first. Until SetPaths brings every note path, the paths known
  // before are listed but no name is offered to be created, and Enter
  // waits for them.
  void Open(const std::vector<std::string>& recent);
  // Every note path; the list follows it.
  void SetPaths(std::vector<std::string> notePaths);

  // A note to open, and a note path to create and open.
  sigc::signal<void, const std::string&>& signal_chosen() { return chosen; }
  sigc::signal<void, const std::string&>& signal_create() { return create; }

  Gtk::SearchEntry& Entry() { return entry; }
  Gtk::TreeView& List() { return list; }
  // The note paths listed, in order, and the note offered to be created
  // ("" when none).
  std::vector<std::string> ShownPaths() const;
  const std::string& CreateOffer() const { return create_offer; }

  // The note path that typing `typed` would create: in the base's top
  // level unless it names folders, with ".md" added. "" when it names none.
  static std::string CreatePath(const std::string& typed);

  static constexpr size_t kRowsShown = 50;

private:
  struct SColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> markup, path;
    Gtk::TreeModelColumn<bool> create;
    SColumns() {
      add(markup);
      add(path);
      add(create);
    }
  };

  void Update();
  void Choose(const Gtk::TreeModel::iterator& row);
  void ChooseSelected();
  void MoveSelection(int by);
  bool OnEntryKey(GdkEventKey* event);

  SColumns columns;
  Glib::RefPtr<Gtk::ListStore> store;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 6};
  Gtk::SearchEntry entry;
  Gtk::CellRendererText cell;
  Gtk::TreeViewColumn column;
  Gtk::ScrolledWindow scroll;
  Gtk::TreeView list;
  std::vector<std::string> recent, paths;
  std::string create_offer;
  bool paths_fresh = false;  // SetPaths came since Open
  bool choose_pending = false;
  sigc::signal<void, const std::string&> chosen, create;
};
