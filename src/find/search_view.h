#pragma once

#include <gtkmm.h>

#include <functional>
#include <set>
#include <string>

#include "index/note_search.h"

// The search across all notes that takes the sidebar's place: an entry,
// the index's progress while it is first built, a summary, and the
// results grouped by note, each note with its matching lines and the
// matched text in bold. Results follow the entry as it is typed.
class CSearchView : public Gtk::Box {
public:
  // Runs a search, with the lines of at most `limit` notes; `done` gets
  // the results on the main loop, unless a newer search replaced it first.
  using FSearch =
      std::function<void(const std::string& typed, size_t limit, std::function<void(SSearchResults)> done)>;

  explicit CSearchView(FSearch search);
  ~CSearchView() override;

  // The keyboard focus to the entry, its text selected.
  void Focus();
  // The index's first build: "Indexing 2,345 of 10,000 notes" until ready.
  void SetProgress(size_t done, size_t total, bool ready);
  // A problem of the index, shown in place of results; "" clears it.
  void SetProblem(const std::string& text);
  // Asks again for the text typed, since notes changed.
  void Refresh();
  // Activates the first result, or does so when the results for the text
  // typed arrive.
  void ActivateFirst();

  // A result chosen: the note path and its line; a line numbered 0 means
  // the note itself (its name matched).
  sigc::signal<void, const std::string&, const note_lines::SLineMatch&>& signal_activated() { return activated; }
  // Escape, or the button back to the tree.
  sigc::signal<void>& signal_close() { return close; }
  // Results were put in the list.
  sigc::signal<void>& signal_shown() { return shown; }

  Gtk::SearchEntry& Entry() { return entry; }
  Gtk::TreeView& List() { return list; }
  Gtk::Button& BackButton() { return back; }
  const Gtk::Label& Summary() const { return summary; }
  const Gtk::Label& ProgressLabel() const { return progress; }
  const SSearchResults& Results() const { return results; }
  // The rows as shown: markup of the text and the count, one pair a row.
  std::vector<std::pair<std::string, std::string>> Rows() const;

  // Lines a note shows before a row that shows the rest.
  static constexpr size_t kLinesShown = 12;
  // Notes asked for at first, and then by each row that shows more.
  static constexpr size_t kFirstNotes = 40;
  static constexpr size_t kMoreNotes = 100;

private:
  struct SColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> markup, count;
    Gtk::TreeModelColumn<int> note, line;  // line -1: the note's row; -2: its other lines
    SColumns() {
      add(markup);
      add(count);
      add(note);
      add(line);
    }
  };
  enum { kNoteRow = -1, kMoreRow = -2, kMoreNotesRow = -3 };

  void Ask();
  void Show(SSearchResults found);
  struct SRow {
    std::string markup, count;
    int note, line;
  };
  void Fill();
  // Puts rows [from, to) of `rows` into the store.
  void Append(size_t from, size_t to);
  void OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
  void Activate(size_t note, int line);
  bool OnEntryKey(GdkEventKey* event);
  bool OnListKey(GdkEventKey* event);
  void ShowSummary();
  void ShowProgress();
  void on_show() override;

  FSearch search;
  SColumns columns;
  Glib::RefPtr<Gtk::ListStore> store;
  Gtk::Box header{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Button back;
  Gtk::SearchEntry entry;
  Gtk::Label progress, summary;
  // Before the list, which holds them until it goes.
  Gtk::CellRendererText text_cell, count_cell;
  Gtk::TreeViewColumn text_column, count_column;
  Gtk::ScrolledWindow scroll;
  Gtk::TreeView list;
  SSearchResults results;
  std::set<std::string> opened_notes;  // notes whose every line is shown
  std::string problem;
  bool building = false;  // the index's first build is under way
  std::string progress_text;
  bool activate_pending = false;
  size_t limit = kFirstNotes;
  std::string asked;  // the text of the last search
  // The rows of the results shown; those past the first screens go into
  // the list when the loop is idle, so the first ones show at once.
  std::vector<SRow> rows;
  size_t rows_in = 0;
  sigc::connection fill_rest;
  sigc::signal<void, const std::string&, const note_lines::SLineMatch&> activated;
  sigc::signal<void> close, shown;
};
