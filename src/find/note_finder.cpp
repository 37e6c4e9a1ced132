/*
 * Wires the note index, search view, quick switcher, backlinks button and missing-link bar to the
 * window. Index progress and change callbacks funnel into OnIndexChanged, which folds a burst into
 * one delayed Refresh of the visible search, the backlinks and an open switcher. Tree events and
 * written notes go to the index and to the recent list, saved into the config after each change.
 * find_text and find_note keep the search that opened a note until TakeFindText or a switch to
 * another note. Until StartIndex, AskBacklinks only clears stale links.
 */
#include "find/note_finder.h"

#include <glib/gi18n.h>
#include <gtk/gtk.h>

#include "editor/notebook.h"
#include "find/find_shortcuts.h"
#include "tree/navigation_view.h"

namespace {

// Changes come in bursts (a sync, a first build): one refresh for each.
const unsigned kRefreshDelayMs = 120;

}  // namespace

CNoteFinder::CNoteFinder(CTreeHost& treeHost, const SFinderPlaces& where, const std::string& base,
                         const std::string& cacheDir)
    : host(treeHost),
      places(where),
      index(std::make_unique<CNoteIndex>(base, cacheDir)),
      search_view([this](const std::string& typed, size_t limit, std::function<void(SSearchResults)> done) {
        // The search view's queries go to the index, whose answer reaches the view through `done`.
        index->Search(typed, limit, std::move(done));
      }) {
  recent.Load(places.config["recent_notes"]);

  index->on_progress = [this](const CNoteIndex::SProgress& progress) {
    search_view.SetProgress(progress.done, progress.total, progress.ready);
    // Results refresh once the index is ready, not on each progress step.
    if (progress.ready) OnIndexChanged();
  };
  index->on_changed = [this](const std::vector<std::string>&) { OnIndexChanged(); };
  index->on_error = [this](const std::string& text) {
    search_view.SetProblem(Glib::ustring::compose(_("Searching is not available: %1"), text));
  };

  search_view.signal_activated().connect(
      [this](const std::string& path, const note_lines::SLineMatch& match) {
        // The words are kept only when OpenAt succeeds, for TakeFindText to hand to the in-note
        // search bar.
        const std::string words = search_view.Entry().get_text();
        if (!OpenAt(path, match)) return;
        find_text = words;
        find_note = path;
      });
  search_view.signal_close().connect(sigc::mem_fun(*this, &CNoteFinder::HideSearch));
  switcher.signal_chosen().connect(sigc::mem_fun(*this, &CNoteFinder::OpenChosen));
  switcher.signal_create().connect([this](const std::string& path) { places.tree.CreateNoteAt(path); });
  backlinks.signal_activated().connect(
      [this](const std::string& path, const note_lines::SLineMatch& match) { OpenAt(path, match); });
  missing_link_bar.signal_create().connect([this](const std::string& path) { places.tree.CreateNoteAt(path); });

  // "Hide sidebar" hides the search view as well; showing the sidebar
  // while searching leaves the search in its place.
  hide_sidebar_toggled = places.hide_sidebar.signal_toggled().connect([this]() {
    if (!search_shown) return;
    // Only while searching: hiding the sidebar closes the search, showing it keeps the sidebar out
    // of the search view's place.
    if (places.hide_sidebar.get_active())
      HideSearch();
    else
      places.sidebar.hide();
  });
}

CNoteFinder::~CNoteFinder() {
  // Disconnected first, since their handlers use members destroyed below.
  refresh.disconnect();
  hide_sidebar_toggled.disconnect();
  scroll_later.disconnect();
  // The index answers nothing more once it is gone.
  index.reset();
}

void CNoteFinder::AddActions(const Glib::RefPtr<Gio::SimpleActionGroup>& group,
                             const Glib::RefPtr<Gtk::Application>& application) {
  for (const SFindShortcut& shortcut : kFindShortcuts) {
    const std::string name = shortcut.action;
    // Any action other than find-in-notes opens the switcher.
    group->add_action(name, [this, name]() {
      if (name == "find-in-notes")
        ShowSearch();
      else
        ShowSwitcher();
    });
    // The prefix is the group's name, as the header's comments give it.
    if (application) application->set_accel_for_action("notebook." + name, shortcut.accel);
  }
}

void CNoteFinder::AddMenuItems(Gtk::Menu& menu) {
  const std::pair<Gtk::MenuItem*, const char*> items[] = {{&search_item, "find-in-notes"},
                                                          {&switch_item, "go-to-note"}};
  menu.prepend(menu_separator);
  // The separator goes to the top first, then items are prepended in reverse, so the menu reads
  // search, go to note, separator.
  for (auto it = std::rbegin(items); it != std::rend(items); ++it) {
    Gtk::MenuItem* item = it->first;
    const std::string action = it->second;
    item->signal_activate().connect([this, action]() {
      if (action == "find-in-notes")
        ShowSearch();
      else
        ShowSwitcher();
    });
    for (const SFindShortcut& shortcut : kFindShortcuts) {
      guint key = 0;
      GdkModifierType mods = GdkModifierType(0);
      // The accelerator is parsed only to show it beside the item's label, for the shortcut whose
      // action matches.
      gtk_accelerator_parse(shortcut.accel, &key, &mods);
      if (action == shortcut.action)
        if (auto* label = dynamic_cast<Gtk::AccelLabel*>(item->get_child()))
          label->set_accel(key, Gdk::ModifierType(mods));
    }
    menu.prepend(*item);
  }
  menu.show_all();
}

void CNoteFinder::StartIndex() {
  // Later calls do nothing, so the index starts once.
  if (started) return;
  started = true;
  index->Start();
  // The note already open gets its backlinks now that the index can answer.
  AskBacklinks();
}

void CNoteFinder::ShowSearch() {
  // What the editor shows is what the search reads.
  if (!host.OpenNotePath().empty()) host.SaveOpenNote();
  if (!search_shown) {
    search_shown = true;
    // The search view takes the sidebar's place.
    places.sidebar.hide();
    search_view.show();
    search_view.Refresh();
  }
  search_view.Focus();
}

void CNoteFinder::HideSearch() {
  if (!search_shown) return;
  search_shown = false;
  search_view.hide();
  // The sidebar returns only when the "Hide sidebar" item isn't checked.
  places.sidebar.set_visible(!places.hide_sidebar.get_active());
  if (places.editor.get_can_focus()) places.editor.grab_focus();
}

void CNoteFinder::ShowSwitcher() {
  Gtk::Widget& anchor = places.switcher_anchor;
  switcher.set_relative_to(anchor);
  // A 1×1 point at the anchor's top middle; an anchor 600 wide gives x = 300.
  Gdk::Rectangle top(anchor.get_allocated_width() / 2, 0, 1, 1);
  switcher.set_pointing_to(top);
  // The switcher opens with the recent notes; all paths arrive later from the index.
  switcher.Open(recent.Paths());
  index->NotePaths([this](std::vector<std::string> paths) { switcher.SetPaths(std::move(paths)); });
}

void CNoteFinder::OpenChosen(const std::string& notePath) {
  if (!g_file_test((places.tree.BasePath() + notePath).c_str(), G_FILE_TEST_IS_REGULAR)) return;  // gone meanwhile
  // A note already open isn't opened again.
  if (notePath != host.OpenNotePath() && !host.OpenNote(notePath)) return;
  places.tree.SelectPath(notePath);
  if (places.editor.get_can_focus()) places.editor.grab_focus();
}

void CNoteFinder::OpenNoteChanged() {
  const std::string& open = host.OpenNotePath();
  // The search words belong to the note they opened; another note drops them.
  if (open != find_note) {
    find_text.clear();
    find_note.clear();
  }
  // A bar about a link of the note that was open says nothing of this one.
  missing_link_bar.hide();
  if (!open.empty()) {
    recent.Opened(open);
    KeepRecent();
  }
  AskBacklinks();
}

std::string CNoteFinder::TakeFindText() {
  std::string text;
  // Handed out once, and only while that note is still open.
  if (!find_note.empty() && find_note == host.OpenNotePath()) text = find_text;
  find_text.clear();
  find_note.clear();
  return text;
}

void CNoteFinder::AskBacklinks() {
  const std::string open = host.OpenNotePath();
  if (open.empty()) {
    backlinks_note.clear();
    backlinks.Clear();
    return;
  }
  // A new note's list starts empty so the last note's links don't show while the index answers.
  if (open != backlinks_note) backlinks.SetLinks({});
  backlinks_note = open;
  if (!started) return;
  index->Backlinks(open, [this, open](std::vector<SBacklink> links) {
    // Another note may be open by now.
    if (open == host.OpenNotePath()) backlinks.SetLinks(std::move(links));
  });
}

void CNoteFinder::OnIndexChanged() {
  // While a refresh is pending, further changes are covered by it.
  if (refresh.connected()) return;
  refresh = Glib::signal_timeout().connect(
      [this]() {
        Refresh();
        // False ends the timeout after one refresh.
        return false;
      },
      kRefreshDelayMs);
}

void CNoteFinder::Refresh() {
  if (search_shown) search_view.Refresh();
  AskBacklinks();
  if (switcher.get_visible())
    index->NotePaths([this](std::vector<std::string> paths) { switcher.SetPaths(std::move(paths)); });
}

void CNoteFinder::NoteWritten(const std::string& notePath) { index->NoteChanged(notePath); }

void CNoteFinder::NoteCreated(const std::string& notePath) { index->NoteChanged(notePath); }

void CNoteFinder::EntryMoved(const std::string& from, const std::string& to) {
  index->NoteMoved(from, to);
  recent.Moved(from, to);
  KeepRecent();
}

void CNoteFinder::EntryRemoved(const std::string& notePath) {
  index->NoteRemoved(notePath);
  recent.Removed(notePath);
  KeepRecent();
}

// The recent list is written back into the config on every change to it.
void CNoteFinder::KeepRecent() { places.config["recent_notes"] = recent.Save(); }
