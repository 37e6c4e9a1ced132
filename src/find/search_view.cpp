/*
 * Shows the search's results as a list: one row per note, followed by its matching lines. Past
 * kLinesShown lines, a row stands for the rest, and while results are incomplete a last row asks
 * for more notes. Typing calls Ask, which runs the given search with a limit on notes. Show keeps
 * only answers for the text still in the entry and hands them to Fill, which turns them into SRow
 * values, puts the first screens into the store at once and the rest from an idle handler. Each
 * row carries its note's index and either a line index or a negative row kind, which row
 * activation turns back into a note and a line.
 */
#include "find/search_view.h"

#include <glib/gi18n.h>
#include <gdk/gdkkeysyms.h>

#include "find/search_text.h"

namespace {

// Rows put in the list at once: a few screens' worth.
const size_t kFirstRows = 120;

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  // Used only to tell blank from not: a query of nothing but spaces and tabs is never sent, while
  // a non-blank one is sent as typed.
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

}  // namespace

CSearchView::CSearchView(FSearch search)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), search(std::move(search)), store(Gtk::ListStore::create(columns)) {
  get_style_context()->add_class("ql-search-view");
  set_size_request(260, -1);
  // The entry's wish to grow stays inside: the editor takes the width.
  set_hexpand(false);

  back.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back.set_relief(Gtk::RELIEF_NONE);
  back.set_tooltip_text(_("Back to the notes"));
  back.get_accessible()->set_name(_("Back to the notes"));
  list.get_accessible()->set_name(_("Search results"));
  back.signal_clicked().connect([this]() { close.emit(); });
  entry.set_placeholder_text(_("Search all notes"));
  entry.get_accessible()->set_name(_("Search all notes"));
  header.set_border_width(6);
  header.pack_start(back, false, false);
  header.pack_start(entry, true, true);
  pack_start(header, false, false);

  for (Gtk::Label* label : {&progress, &summary}) {
    label->set_xalign(0);
    label->set_margin_start(10);
    label->set_margin_end(10);
    label->set_margin_bottom(4);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("dim-label");
    pack_start(*label, false, false);
  }
  progress.set_no_show_all(true);

  text_cell.property_ellipsize() = Pango::ELLIPSIZE_END;
  text_column.pack_start(text_cell, true);
  text_column.add_attribute(text_cell.property_markup(), columns.markup);
  // Every column has fixed sizing because fixed height mode, set below, requires it. That mode
  // takes one row's height for all rows, which keeps long result lists quick.
  text_column.set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  text_column.set_expand(true);
  // Lines sit under their note.
  text_column.set_cell_data_func(text_cell, [this](Gtk::CellRenderer* cell, const Gtk::TreeModel::iterator& row) {
    cell->property_xpad() = (*row)[columns.line] == kNoteRow ? 4 : 18;
  });
  count_cell.property_xalign() = 1.0;
  count_cell.property_xpad() = 6;
  count_column.pack_start(count_cell, false);
  count_column.add_attribute(count_cell.property_markup(), columns.count);
  count_column.set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  count_column.set_fixed_width(44);
  list.append_column(text_column);
  list.append_column(count_column);
  list.set_fixed_height_mode(true);
  list.set_headers_visible(false);
  list.set_enable_search(false);
  list.set_activate_on_single_click(true);
  list.get_style_context()->add_class("sidebar");
  list.set_model(store);
  scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll.add(list);
  pack_start(scroll, true, true);

  entry.signal_changed().connect(sigc::mem_fun(*this, &CSearchView::Ask));
  entry.signal_activate().connect(sigc::mem_fun(*this, &CSearchView::ActivateFirst));
  entry.signal_stop_search().connect([this]() { close.emit(); });
  // Connected ahead of the default handler, so Down reaches OnEntryKey before the entry acts on
  // it.
  entry.signal_key_press_event().connect(sigc::mem_fun(*this, &CSearchView::OnEntryKey), false);
  list.signal_key_press_event().connect(sigc::mem_fun(*this, &CSearchView::OnListKey), false);
  list.signal_row_activated().connect(sigc::mem_fun(*this, &CSearchView::OnRowActivated));
  ShowSummary();
  show_all_children();
  set_no_show_all(true);  // shown in the sidebar's place when asked for
}

// The idle handler captures `this`, so it is cut here; otherwise it could run after the view is
// gone.
CSearchView::~CSearchView() { fill_rest.disconnect(); }

void CSearchView::Focus() {
  entry.grab_focus();
  entry.select_region(0, -1);
}

void CSearchView::SetProgress(size_t done, size_t total, bool ready) {
  building = !ready;
  // The text is kept even while the view is hidden, so on_show has it ready for the label.
  if (building) progress_text = search_text::Progress(done, total);
  // While hidden, nothing to lay out: shown when the view shows.
  if (get_visible()) ShowProgress();
}

void CSearchView::ShowProgress() {
  if (building) progress.set_text(progress_text);
  progress.set_visible(building);
}

void CSearchView::on_show() {
  Gtk::Box::on_show();
  ShowProgress();
}

void CSearchView::SetProblem(const std::string& text) {
  problem = text;
  ShowSummary();
}

void CSearchView::Refresh() {
  // A blank entry is not asked again, since its list is already empty.
  if (!Trimmed(entry.get_text()).empty()) Ask();
}

void CSearchView::Ask() {
  const std::string typed = entry.get_text();
  if (Trimmed(typed).empty()) {
    results = SSearchResults();
    activate_pending = false;
    Fill();
    return;
  }
  // New text starts again from kFirstNotes notes. The same text asked again, by Refresh or by the
  // more-notes row, keeps the larger limit.
  if (typed != asked) limit = kFirstNotes;
  asked = typed;
  search(typed, limit, [this](SSearchResults found) { Show(std::move(found)); });
}

void CSearchView::Show(SSearchResults found) {
  // An answer to text typed over since is of no use.
  if (found.query != std::string(entry.get_text())) return;
  // Notes opened in full stay open only while the query is unchanged, for instance when Refresh
  // asks again after notes changed.
  if (found.query != results.query) opened_notes.clear();
  results = std::move(found);
  Fill();
  if (activate_pending) {
    activate_pending = false;
    if (!results.notes.empty()) Activate(0, results.notes[0].lines.empty() ? kNoteRow : 0);
  }
}

void CSearchView::Fill() {
  rows.clear();
  for (size_t n = 0; n < results.notes.size(); ++n) {
    const SNoteResult& note = results.notes[n];
    const std::string folder = search_text::NoteFolder(note.path);
    rows.push_back({"<b>" + Glib::Markup::escape_text(search_text::NoteName(note.path)) + "</b>" +
                        (folder == "/" ? "" : "  <small>" + Glib::Markup::escape_text(folder) + "</small>"),
                    // A note found by its name alone has no matches to count.
                    note.match_count ? "<small>" + search_text::Grouped(note.match_count) + "</small>" : "",
                    int(n), kNoteRow});
    // A note with just one line past kLinesShown shows that line instead of a row for one more
    // line. So 13 lines all show, while 14 show 12 lines and a row for the other 2.
    const bool all = opened_notes.count(note.path) || note.lines.size() <= kLinesShown + 1;
    const size_t shown = all ? note.lines.size() : kLinesShown;
    for (size_t l = 0; l < shown; ++l)
      rows.push_back({"<small>" + std::to_string(note.lines[l].line) + "</small>  " +
                          search_text::LineMarkup(note.lines[l].text, note.lines[l].ranges),
                      "", int(n), int(l)});
    if (shown < note.lines.size())
      rows.push_back({"<i>" +
                          Glib::ustring::compose(g_dngettext(GETTEXT_PACKAGE, "%1 more line", "%1 more lines",
                                                             gulong(note.lines.size() - shown)),
                                                 search_text::Grouped(note.lines.size() - shown)) +
                          "</i>",
                      "", int(n), kMoreRow});
  }
  if (!results.complete) rows.push_back({std::string("<i>") + _("Show more notes") + "</i>", "", -1, kMoreNotesRow});
  // Where the user had scrolled to stays, when a note changed under the list.
  const double scrolled = scroll.get_vadjustment()->get_value();
  fill_rest.disconnect();
  // With the model detached, the view gets no signal for each row cleared or added.
  list.unset_model();
  store->clear();
  rows_in = 0;
  // With 500 rows, 120 go in now, and one idle pass adds the other 380, since a pass takes up to
  // 480.
  Append(0, std::min(rows.size(), kFirstRows));
  list.set_model(store);
  scroll.get_vadjustment()->set_value(scrolled);
  if (rows_in < rows.size())
    fill_rest = Glib::signal_idle().connect([this, scrolled]() {
      Append(rows_in, std::min(rows.size(), rows_in + 4 * kFirstRows));
      if (rows_in < rows.size()) return true;
      // The place is set again once every row is in, since the adjustment holds its value within
      // the list's height while the list is still short.
      scroll.get_vadjustment()->set_value(scrolled);
      return false;
    });
  ShowSummary();
  shown.emit();
}

void CSearchView::Append(size_t from, size_t to) {
  GtkListStore* model = store->gobj();
  for (size_t i = from; i < to; ++i) {
    GtkTreeIter row;
    gtk_list_store_insert_with_values(model, &row, -1, columns.markup.index(), rows[i].markup.c_str(),
                                      columns.count.index(), rows[i].count.c_str(), columns.note.index(),
                                      rows[i].note, columns.line.index(), rows[i].line, -1);
  }
  rows_in = to;
}

void CSearchView::ShowSummary() {
  if (!problem.empty())
    summary.set_text(problem);
  else if (Trimmed(entry.get_text()).empty())
    summary.set_text(_("Type to search the names and text of all notes."));
  else
    summary.set_text(search_text::Summary(results));
}

void CSearchView::ActivateFirst() {
  if (Trimmed(entry.get_text()).empty()) return;
  // When the results are not yet for the text typed, the activation waits and Show runs it when
  // they arrive.
  if (results.query != std::string(entry.get_text())) {
    activate_pending = true;
    return;
  }
  if (!results.notes.empty()) Activate(0, results.notes[0].lines.empty() ? kNoteRow : 0);
}

void CSearchView::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
  auto row = store->get_iter(path);
  if (!row) return;
  const int note = (*row)[columns.note], line = (*row)[columns.line];
  if (line == kMoreNotesRow) {
    // Asks for the notes already shown plus kMoreNotes, so 40 notes shown become 140. The text is
    // unchanged, so Ask keeps this limit.
    limit = results.notes.size() + kMoreNotes;
    Ask();
    return;
  }
  if (line == kMoreRow) {
    opened_notes.insert(results.notes[size_t(note)].path);
    Fill();
    return;
  }
  // A note's own row opens it at its first matching line.
  Activate(size_t(note), line == kNoteRow && !results.notes[size_t(note)].lines.empty() ? 0 : line);
}

void CSearchView::Activate(size_t note, int line) {
  if (note >= results.notes.size()) return;
  const SNoteResult& result = results.notes[note];
  note_lines::SLineMatch match;
  if (line >= 0 && size_t(line) < result.lines.size()) match = result.lines[size_t(line)];
  // The handler may change what this view holds.
  const std::string path = result.path;
  activated.emit(path, match);
}

bool CSearchView::OnEntryKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Down || store->children().empty()) return false;
  list.grab_focus();
  // Down moves from the entry to the first row; Up from there goes back to the entry, through
  // OnListKey.
  list.set_cursor(Gtk::TreeModel::Path("0"));
  return true;
}

bool CSearchView::OnListKey(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    close.emit();
    return true;
  }
  Gtk::TreeModel::Path cursor;
  Gtk::TreeViewColumn* column = nullptr;
  list.get_cursor(cursor, column);
  if (event->keyval == GDK_KEY_Up && cursor && cursor.size() == 1 && cursor[0] == 0) {
    Focus();
    return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> CSearchView::Rows() const {
  std::vector<std::pair<std::string, std::string>> shown;
  // Gives every row Fill built, including those the idle handler has not yet put in the store.
  for (const SRow& row : rows) shown.emplace_back(row.markup, row.count);
  return shown;
}
