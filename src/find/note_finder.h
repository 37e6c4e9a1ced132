#pragma once

#include <glib/gi18n.h>
#include <gtkmm.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "find/missing_link_bar.h"
#include "find/backlinks_button.h"
#include "find/quick_switcher.h"
#include "find/recent_notes.h"
#include "find/search_view.h"
#include "index/note_index.h"
#include "tree/tree_host.h"
#include "tree/tree_observer.h"

class CNotebook;
class CNavigationView;

// What of the window finding notes works with.
struct SFinderPlaces {
  Gtk::Window& window;
  CNotebook& editor;
  CNavigationView& tree;
  Gtk::Widget& sidebar;             // gives its place to the search view
  Gtk::CheckMenuItem& hide_sidebar;  // "Hide sidebar"
  Gtk::Widget& switcher_anchor;     // the quick switcher hangs from its top
  Json::Value& config;              // keeps the notes opened last
};

// Finding notes in a window: the full-text index of its notes base, the
// search view in the sidebar's place, the quick switcher, the backlinks
// of the open note, and links that lead nowhere. The window creates it,
// places its widgets and tells it what happens to notes; it opens notes
// through the tree's host, as the tree does.
class CNoteFinder : public CTreeObserver {
public:
  // `cacheDir` "" means the user's cache folder.
  CNoteFinder(CTreeHost& host, const SFinderPlaces& places, const std::string& base,
              const std::string& cacheDir = "");
  ~CNoteFinder() override;
  CNoteFinder(const CNoteFinder&) = delete;
  CNoteFinder& operator=(const CNoteFinder&) = delete;

  CSearchView& SearchView() { return search_view; }
  CQuickSwitcher& Switcher() { return switcher; }
  CBacklinksButton& Backlinks() { return backlinks; }
  CMissingLinkBar& MissingLinkBar() { return missing_link_bar; }
  CNoteIndex& Index() { return *index; }
  const CRecentNotes& Recent() const { return recent; }

  // The actions of kFindShortcuts, their accelerators, and menu items for
  // them at the top of `menu`.
  void AddActions(const Glib::RefPtr<Gio::SimpleActionGroup>& group, const Glib::RefPtr<Gtk::Application>& application);
  void AddMenuItems(Gtk::Menu& menu);

  // Starts building and watching the index, on threads of its own.
  void StartIndex();

  void ShowSearch();
  void HideSearch();
  bool SearchShown() const { return search_shown; }
  void ShowSwitcher();

  // A clicked link: opens its note, asks the desktop to show a web
  // address, or says in a bar why it leads nowhere; the open note stays.
  void FollowLink(const std::string& target);
  // Opens a note with a line's first match selected and in view; the
  // match is looked for where the note is now, edits included.
  bool OpenAt(const std::string& notePath, const note_lines::SLineMatch& match);

  // The window's open note changed (opened, closed, renamed).
  void OpenNoteChanged();
  // The window wrote a note.
  void NoteWritten(const std::string& notePath);
  // The words of the search that opened the open note, once, for the
  // in-note search bar; "" otherwise.
  std::string TakeFindText();

  void NoteCreated(const std::string& notePath) override;
  void EntryMoved(const std::string& from, const std::string& to) override;
  void EntryRemoved(const std::string& notePath) override;

private:
  void OnIndexChanged();
  void Refresh();
  void AskBacklinks();
  void KeepRecent();
  void OpenChosen(const std::string& notePath);

  CTreeHost& host;
  SFinderPlaces places;
  std::unique_ptr<CNoteIndex> index;
  CSearchView search_view;
  CQuickSwitcher switcher;
  CBacklinksButton backlinks;
  CMissingLinkBar missing_link_bar;
  CRecentNotes recent;
  Gtk::MenuItem search_item{_("Search All Notes")}, switch_item{_("Go to Note")};
  Gtk::SeparatorMenuItem menu_separator;
  bool search_shown = false;
  bool started = false;
  std::string find_text, find_note;  // the last search that opened a note
  std::string backlinks_note;        // whose backlinks were asked for
  sigc::connection refresh, hide_sidebar_toggled, scroll_later;
};
