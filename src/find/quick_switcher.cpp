/*
 * A popover for going to a note by path: the entry filters a one-column list, Up, Down and Page
 * keys in the entry move the selection, Enter or a click chooses. Open resets it with the recent
 * notes while the full path list is fetched; SetPaths sorts the paths and marks them fresh. Enter
 * pressed before then waits in choose_pending and runs when the paths arrive; closing drops it. A
 * choice emits `chosen` with the path, or `create` for the offered "Create note" row.
 */
#include "find/quick_switcher.h"

#include <glib/gi18n.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "find/search_text.h"
#include "index/fuzzy_match.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  // Only spaces and tabs count: "  a b " has start 2 and last non-blank 4, giving "a b".
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

}  // namespace

CQuickSwitcher::CQuickSwitcher() : store(Gtk::ListStore::create(columns)) {
  get_style_context()->add_class("ql-quick-switcher");
  set_position(Gtk::POS_BOTTOM);
  entry.set_placeholder_text(_("Go to note"));
  entry.get_accessible()->set_name(_("Go to note"));
  list.get_accessible()->set_name(_("Notes"));
  box.set_border_width(6);
  box.set_size_request(440, -1);
  box.pack_start(entry, false, false);

  // Ellipsized at the start so the note's name, at the path's end, stays visible.
  cell.property_ellipsize() = Pango::ELLIPSIZE_START;
  column.pack_start(cell, true);
  column.add_attribute(cell.property_markup(), columns.markup);
  column.set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  column.set_expand(true);
  list.append_column(column);
  // Fixed height mode requires fixed sizing on every column, as set above.
  list.set_fixed_height_mode(true);
  list.set_headers_visible(false);
  list.set_enable_search(false);
  list.set_activate_on_single_click(true);
  list.set_can_focus(false);  // the entry keeps the keys; Up and Down move here
  list.set_model(store);
  scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll.set_min_content_height(120);
  scroll.set_max_content_height(360);
  scroll.set_propagate_natural_height(true);
  scroll.set_shadow_type(Gtk::SHADOW_IN);
  scroll.add(list);
  box.pack_start(scroll, true, true);
  add(box);
  box.show_all();

  entry.signal_changed().connect(sigc::mem_fun(*this, &CQuickSwitcher::Update));
  entry.signal_activate().connect([this]() {
    if (paths_fresh)
      ChooseSelected();
    else
      choose_pending = true;
  });
  entry.signal_stop_search().connect([this]() { popdown(); });
  signal_closed().connect([this]() { choose_pending = false; });
  // Connected before the default handler, so the entry never acts on the moving keys itself.
  entry.signal_key_press_event().connect(sigc::mem_fun(*this, &CQuickSwitcher::OnEntryKey), false);
  list.signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) { Choose(store->get_iter(path)); });
}

void CQuickSwitcher::Open(const std::vector<std::string>& recentNotes) {
  recent = recentNotes;
  paths_fresh = choose_pending = false;
  entry.set_text("");
  Update();
  popup();
  entry.grab_focus();
}

void CQuickSwitcher::SetPaths(std::vector<std::string> notePaths) {
  paths = std::move(notePaths);
  // Sorted because Update looks paths up with binary_search.
  std::sort(paths.begin(), paths.end());
  paths_fresh = true;
  Update();
  if (choose_pending) {
    choose_pending = false;
    ChooseSelected();
  }
}

void CQuickSwitcher::ChooseSelected() {
  auto row = list.get_selection()->get_selected();
  // Without a selection the first row is chosen; with an empty list Choose gets an invalid row and
  // does nothing.
  Choose(row ? row : store->children().begin());
}

std::string CQuickSwitcher::CreatePath(const std::string& typed) {
  std::string path = Trimmed(typed);
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  if (path.empty() || path.back() == '/') return "";
  // " /a/b " becomes "/a/b.md"; "notes.md" keeps its ending; "x/" names a folder and gives "".
  if (path.size() < 3 || path.compare(path.size() - 3, 3, ".md") != 0) path += ".md";
  return "/" + path;
}

void CQuickSwitcher::Update() {
  const std::string typed = Trimmed(entry.get_text());
  auto known = [this](const std::string& path) {
    // Before the index has answered, every recent note counts as known.
    return paths.empty() || std::binary_search(paths.begin(), paths.end(), path);
  };
  store->clear();
  create_offer.clear();
  auto add = [this](const std::string& path, const std::string& markup, bool isCreate) {
    Gtk::TreeModel::Row row = *store->append();
    row[columns.markup] = markup;
    row[columns.path] = path;
    row[columns.create] = isCreate;
  };
  if (typed.empty()) {
    // The notes opened last, then the others by path.
    std::vector<std::string> listed;
    for (const auto& path : recent)
      if (listed.size() < kRowsShown && known(path)) listed.push_back(path);
    for (const auto& path : paths) {
      if (listed.size() >= kRowsShown) break;
      // Recent notes are skipped here even when unknown, so none is listed twice.
      if (std::find(recent.begin(), recent.end(), path) == recent.end()) listed.push_back(path);
    }
    for (const auto& path : listed) add(path, search_text::PathMarkup(path, {}), false);
  } else {
    // Before the index has answered, the notes opened last are all there is.
    for (const auto& found : RankPaths(typed, paths.empty() ? recent : paths, kRowsShown))
      add(found.path, search_text::PathMarkup(found.path, found.match.positions), false);
    // Only once every note is known: a name may be one not listed yet.
    if (store->children().empty() && paths_fresh) {
      create_offer = CreatePath(typed);
      if (!create_offer.empty())
        add(create_offer, Glib::ustring::compose(_("Create note <b>%1</b>"), Glib::Markup::escape_text(create_offer)), true);
    }
  }
  // The top row is preselected so Enter takes the best match.
  if (!store->children().empty()) list.get_selection()->select(store->children().begin());
  list.scroll_to_point(0, 0);
}

void CQuickSwitcher::Choose(const Gtk::TreeModel::iterator& row) {
  if (!row) return;
  // Read before popdown, whose handlers may change the list.
  const std::string path = Glib::ustring((*row)[columns.path]);
  const bool isCreate = (*row)[columns.create];
  popdown();
  if (isCreate)
    create.emit(path);
  else
    chosen.emit(path);
}

void CQuickSwitcher::MoveSelection(int by) {
  const int count = int(store->children().size());
  if (count == 0) return;
  int at = 0;
  if (auto row = list.get_selection()->get_selected()) at = store->get_path(row)[0];
  // Clamped to the list: with 5 rows and row 3 selected, Page Down (+10) stops at 4.
  at = std::max(0, std::min(count - 1, at + by));
  Gtk::TreeModel::Path path;
  path.push_back(at);
  list.get_selection()->select(path);
  list.scroll_to_row(path);
}

bool CQuickSwitcher::OnEntryKey(GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      MoveSelection(1);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      MoveSelection(-1);
      return true;
    case GDK_KEY_Page_Down:
      MoveSelection(10);
      return true;
    case GDK_KEY_Page_Up:
      MoveSelection(-10);
      return true;
    default:
      return false;
  }
}

std::vector<std::string> CQuickSwitcher::ShownPaths() const {
  std::vector<std::string> shown;
  for (const auto& row : store->children())
    if (!row[columns.create]) shown.push_back(Glib::ustring(row[columns.path]));
  return shown;
}
