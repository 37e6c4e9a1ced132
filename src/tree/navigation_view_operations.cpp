// The sidebar's behaviour: set-up, walking, and file operations by editing.
#include <glib/gi18n.h>

#include <cstdio>
#include <memory>

#include "tree/navigation_view.h"
#include "tree/tree_rules.h"

namespace {
// Read and unread folders alike; note rows and "+" rows are not folders.
bool IsFolderType(int type) { return type == ROW_FOLDER || type == ROW_FOLDER_UNLOADED; }

std::string Quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

// The window's title for a failed operation; standard error says `what`
// in English.
Glib::ustring FailureTitle(const std::string& what, const std::string& name) {
  // Only these five English phrases have translated titles; any other `what` gets an untranslated
  // English title.
  const char* format = what == "create the folder" ? _("Could not create the folder %1")
                       : what == "create the note" ? _("Could not create the note %1")
                       : what == "move"            ? _("Could not move %1")
                       : what == "rename"          ? _("Could not rename %1")
                       : what == "delete"          ? _("Could not delete %1")
                                                   : nullptr;
  if (!format) return "Could not " + what + " " + Quoted(name);
  return Glib::ustring::compose(format, Quoted(name));
}
}  // namespace

// Wires the given view to the store: selection, drag and drop, the editable name column and the
// view's signals, whose connections are kept in members. It also builds the Delete context menu;
// both its item and the keys lead to OnDelete.
void CNavigationView::Attach(CTreeHost* h, Gtk::TreeView* view, bool loadNow) {
  host = h;
  tree_view = view;
  // Browse mode keeps at most one row selected, so get_selected names the row that OnDelete acts
  // on.
  tree_view->get_selection()->set_mode(Gtk::SELECTION_BROWSE);
  tree_view->set_size_request(200, -1);
  tree_view->set_headers_visible(false);
  tree_view->set_enable_tree_lines(true);
  tree_view->set_model(store);
  tree_view->set_activate_on_single_click(true);

  tree_view->enable_model_drag_source(Gdk::MODIFIER_MASK, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
  tree_view->enable_model_drag_dest(Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
  tree_view->set_reorderable(true);

  auto column = Gtk::manage(new Gtk::TreeViewColumn(_("Name")));
  auto renderer = Gtk::manage(new Gtk::CellRendererText());
  column->pack_start(*renderer);
  // Rows of one height, and names that end in an ellipsis where the
  // sidebar is too narrow: the view then never measures a level row by
  // row, which in a folder of thousands cost more than reading it.
  renderer->property_ellipsize() = Pango::ELLIPSIZE_END;
  // GTK's fixed height mode, set below, needs every column sized FIXED.
  column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  column->set_expand(true);
  column->set_cell_data_func(*renderer, sigc::mem_fun(*this, &CNavigationView::RenderName));
  tree_view->append_column(*column);
  tree_view->set_fixed_height_mode(true);

  editing_started_connection =
      renderer->signal_editing_started().connect(sigc::mem_fun(*this, &CNavigationView::OnEditingStarted));
  edited_connection = renderer->signal_edited().connect(sigc::mem_fun(*this, &CNavigationView::OnNameEdited));
  row_activated_connection =
      tree_view->signal_row_activated().connect(sigc::mem_fun(*this, &CNavigationView::OnRowActivated));
  test_expand_connection =
      tree_view->signal_test_expand_row().connect(sigc::mem_fun(*this, &CNavigationView::OnTestExpandRow));
  row_expanded_connection =
      tree_view->signal_row_expanded().connect(sigc::mem_fun(*this, &CNavigationView::OnRowExpanded));
  row_collapsed_connection =
      tree_view->signal_row_collapsed().connect(sigc::mem_fun(*this, &CNavigationView::OnRowCollapsed));
  // Connected before the default handler; OnButtonPress returns false, so the view still handles
  // the press.
  button_press_connection = tree_view->signal_button_press_event().connect(
      sigc::mem_fun(*this, &CNavigationView::OnButtonPress), false);

  auto item = Gtk::manage(new Gtk::MenuItem(_("_Delete"), true));
  item->signal_activate().connect(sigc::mem_fun(*this, &CNavigationView::OnDelete));
  context_menu.append(*item);
  context_menu.accelerate(*tree_view);
  context_menu.show_all();
  keys.Attach(*tree_view, context_menu, [this]() { OnDelete(); });
  if (loadNow) LoadTopLevel();
}

void CNavigationView::ReadTopLevelAhead() {
  // No second read once loaded, or while a read is pending or not yet claimed.
  if (loaded || top_level_read.valid()) return;
  // The rows are made on the main loop, by LoadTopLevel.
  top_level_read = std::async(std::launch::async, [files = files]() {
    SFolderRead read;
    read.ok = files.ReadFolder("", read.entries, read.error);
    return read;
  });
}

void CNavigationView::LoadTopLevel() {
  if (loaded || !tree_view) return;
  // Set before filling, so any call made while the level fills returns at once.
  loaded = true;
  // Filled apart from the view, which then takes the level in one go.
  tree_view->unset_model();
  // get() waits for the thread if it has not finished and leaves the future invalid. Without a
  // read ahead, the level is read here.
  if (top_level_read.valid())
    FillFromRead("", Gtk::TreeModel::iterator(), top_level_read.get());
  else
    Populate("", Gtk::TreeModel::iterator());
  // The top level's "+" row is appended after the entries, so it stays last. Its dir "/" makes
  // names typed there into top-level paths.
  Gtk::TreeModel::Row top = *store->append();
  top[columns.type] = ROW_NEW_ENTRY;
  top[columns.name] = "+";
  top[columns.dir] = "/";
  tree_view->set_model(store);
  // Folders reopen as they were left.
  ExpandAndSelect(store->children());
  // The cursor goes where focus puts it in a view that had its rows from
  // the start: on the note about to be opened, where the walk to the next
  // and the previous note begins.
  if (CursorPath().empty())
    if (auto selected = tree_view->get_selection()->get_selected()) tree_view->set_cursor(store->get_path(selected));
}

// Every row, the "+" row too, is editable in place; OnNameEdited decides what an edit means by the
// row's type.
void CNavigationView::RenderName(Gtk::CellRenderer* renderer, const Gtk::TreeModel::iterator& row) {
  auto text = static_cast<Gtk::CellRendererText*>(renderer);
  text->property_text() = Glib::ustring((*row)[columns.name]);
  text->property_editable() = true;
}

// Shows the context menu on a single right-button press; returns false, so the view still handles
// the press itself.
bool CNavigationView::OnButtonPress(GdkEventButton* event) {
  if (event->type == GDK_BUTTON_PRESS && event->button == 3)
    context_menu.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
  return false;
}

void CNavigationView::OnRowActivated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
  printf("activate row\n");
  fflush(stdout);
  auto it = store->get_iter(path);
  // Only note rows open; activating a folder or a "+" row does nothing here.
  if (it && (*it)[columns.type] == ROW_NOTE) OpenNote(RowPath(it));
}

// Does nothing for a path with no row. Otherwise the activation reaches OnRowActivated, which
// opens only notes.
void CNavigationView::MoveCursorAndActivate(const Gtk::TreeModel::Path& path) {
  if (!store->get_iter(path)) return;
  tree_view->set_cursor(path);
  tree_view->row_activated(path, *tree_view->get_column(0));
}

Gtk::TreeModel::Path CNavigationView::CursorPath() const {
  Gtk::TreeModel::Path cursor;
  Gtk::TreeViewColumn* column = nullptr;
  if (tree_view) tree_view->get_cursor(cursor, column);
  return cursor;
}

// Walks depth-first through the rows shown, and an expanded row goes to its first child. From 2:1,
// not expanded, it tries 2:2, then 3. Past the last row shown it leaves the cursor where it is.
void CNavigationView::NextNote() {
  LoadTopLevel();
  Gtk::TreeModel::Path cursor = CursorPath();
  if (cursor.empty()) return;
  if (tree_view->row_expanded(cursor)) {
    cursor.down();
    MoveCursorAndActivate(cursor);
    return;
  }
  // Next sibling, else the parent's next sibling, and so on upwards.
  for (Gtk::TreeModel::Path level = cursor; !level.empty(); level.up()) {
    Gtk::TreeModel::Path candidate = level;
    candidate.next();
    if (store->get_iter(candidate)) {
      MoveCursorAndActivate(candidate);
      return;
    }
  }
}

// The mirror of NextNote: the previous sibling, entered down to its deepest last row shown, or
// else the parent. On the first top-level row the cursor stays and that row is activated again.
void CNavigationView::PreviousNote() {
  LoadTopLevel();
  Gtk::TreeModel::Path target = CursorPath();
  if (target.empty()) return;
  if (target.prev()) {
    // Into the deepest last row shown under the previous sibling.
    while (tree_view->row_expanded(target)) {
      // down() gives the first child, and count − 1 calls of next() give the last: with 4
      // children, 2:0 becomes 2:3.
      const auto count = store->get_iter(target)->children().size();
      target.down();
      for (size_t i = 1; i < count; ++i) target.next();
    }
  } else if (target.size() >= 2) {
    target.up();
  }
  MoveCursorAndActivate(target);
}

// Descends like LoadedRows but expands each folder on the way. Rows whose path does not lead to
// the target, and notes that do, are passed over. Nothing is selected when the target is not
// found.
void CNavigationView::SelectPath(const Glib::ustring& notePath) {
  if (!tree_view) return;
  LoadTopLevel();
  const std::string target = notePath;
  auto rows = store->children();
  for (auto it = rows.begin(); it != rows.end();) {
    const std::string rowPath = RowPath(it);
    if (!PathLeadsTo(rowPath, target)) {
      ++it;
      continue;
    }
    if (rowPath == target) {
      tree_view->get_selection()->select(it);
      return;
    }
    if (!IsFolderType((*it)[columns.type])) {
      ++it;
      continue;
    }
    // Expanding loads an unread folder through OnTestExpandRow.
    tree_view->expand_row(store->get_path(it), false);
    // Taken after the expansion, since an unread folder has its rows only from then on.
    rows = it->children();
    it = rows.begin();
  }
}

void CNavigationView::OnEditingStarted(Gtk::CellEditable* editable, const Glib::ustring&) {
  auto entry = dynamic_cast<Gtk::Entry*>(editable);
  // The "+" row's text is cleared, so the name is typed into an empty entry.
  if (entry && entry->get_text() == "+") entry->set_text("");
}

// On the "+" row a trailing slash makes a folder: "Ideas/" makes "Ideas". Any other text there
// makes a note.
void CNavigationView::OnNameEdited(const Glib::ustring& path, const Glib::ustring& text) {
  auto it = store->get_iter(path);
  if (!it) return;
  const std::string name = text;
  if ((*it)[columns.type] != ROW_NEW_ENTRY)
    RenameRow(it, name);
  else if (!name.empty() && name.back() == '/')
    CreateFolder(it, name.substr(0, name.size() - 1));
  else
    CreateNote(it, name);
}

bool CNavigationView::AcceptName(const std::string& name) {
  // An empty name is refused without a dialog, as when an edit is left empty.
  if (name.empty()) return false;
  // The dot check comes first, so a name that also fails IsUsableName gets the dot message.
  if (IsHiddenName(name)) {
    ShowProblem(_("Names cannot begin with \u201c.\u201d"),
                Glib::ustring::compose(_("Notes and folders whose names begin with a dot are not shown in the sidebar, "
                                         "so %1 would vanish from it."),
                                       Quoted(name)));
    return false;
  }
  if (!IsUsableName(name)) {
    ShowProblem(_("Names cannot contain \u201c/\u201d"),
                _("To make a note inside a folder, use the \u201c+\u201d row in that folder."));
    return false;
  }
  return true;
}

bool CNavigationView::AcceptNoteName(const std::string& typed, std::string& stem) {
  if (!AcceptName(typed)) return false;
  const std::string file = NoteFileName(typed);
  if (file.empty()) {
    ShowProblem(_("Names of notes cannot contain \u201c.md\u201d"),
                Glib::ustring::compose(_("A note\u2019s name ends at its first \u201c.md\u201d, so %1 would vanish "
                                         "from the sidebar."),
                                       Quoted(typed)));
    return false;
  }
  // Drops the file name's last three characters, its ".md": typing "Idea.md" gives the stem
  // "Idea".
  stem = file.substr(0, file.size() - 3);
  return true;
}

void CNavigationView::ShowProblem(const std::string& primary, const std::string& secondary) {
  if (!tree_view) return;
  auto* parent = dynamic_cast<Gtk::Window*>(tree_view->get_toplevel());
  // The dialog stays over the window when the view's toplevel is one. Each problem replaces and
  // destroys the previous dialog; without a view (tests) the previous one is kept.
  if (parent)
    problem_dialog = std::make_unique<Gtk::MessageDialog>(*parent, primary, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
  else
    problem_dialog = std::make_unique<Gtk::MessageDialog>(primary, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
  problem_dialog->set_secondary_text(secondary, false);
  // Not run modally: the tree's edit goes on, and OK only closes it.
  problem_dialog->signal_response().connect([this](int) { problem_dialog->hide(); });
  problem_dialog->show();
}

void CNavigationView::ReportFailure(const std::string& what, const std::string& name, const std::string& error) {
  // Standard error gets the English `what`; the dialog's title is translated, with `error` shown
  // below it.
  std::fprintf(stderr, "Error: Could not %s %s: %s\n", what.c_str(), name.c_str(), error.c_str());
  ShowProblem(FailureTitle(what, name), error);
}

void CNavigationView::RenameRow(const Gtk::TreeModel::iterator& it, const std::string& typed) {
  const std::string dir = Glib::ustring((*it)[columns.dir]);
  const std::string ext = Glib::ustring((*it)[columns.ext]);
  const std::string oldName = Glib::ustring((*it)[columns.name]);
  // An unchanged name does nothing. For a note the stem is compared again, so typing "Idea.md" for
  // the note "Idea" is no rename either.
  if (typed == oldName) return;
  std::string name = typed;
  if ((*it)[columns.type] == ROW_NOTE ? !AcceptNoteName(typed, name) : !AcceptName(typed)) return;
  if (name == oldName) return;
  const std::string oldPath = RowPath(it);
  // The host saves the open note first; an edit it cannot save stops the rename.
  if (!SaveBeforeMoving(oldPath)) return;
  std::string error;
  // Never onto an existing entry: that would replace a note or swallow
  // the folder.
  if (!files.Move(oldPath, dir + name + ext, error)) return ReportFailure("rename", oldName, error);
  if (observer) observer->EntryMoved(oldPath, dir + name + ext);
  (*it)[columns.name] = name;
  // The row's name changes before FollowOpenNote, so RowPath already gives the new path.
  FollowOpenNote(oldPath, RowPath(it));
  // A folder's rows below it are given the new folder path, dir + name.
  if ((*it)[columns.type] != ROW_NOTE) ReparentChildren(dir + name, it->children());
}

// A new row beside a new-entry row; the sort order then places it.
Gtk::TreeModel::iterator CNavigationView::InsertBefore(const Gtk::TreeModel::iterator& entry,
                                                       const std::string& name, const char* ext, int type) {
  // The new row takes the entry's dir and goes before it, so the "+" row stays last; its order
  // column is left unset.
  const Glib::ustring dir = (*entry)[columns.dir];
  auto it = store->insert(entry);
  Gtk::TreeModel::Row row = *it;
  row[columns.name] = name;
  row[columns.dir] = dir;
  row[columns.ext] = ext;
  row[columns.type] = type;
  return it;
}

void CNavigationView::CreateFolder(const Gtk::TreeModel::iterator& entry, const std::string& name) {
  const std::string dir = Glib::ustring((*entry)[columns.dir]);
  std::string error;
  if (!AcceptName(name)) return;
  if (!files.MakeFolder(dir + name, error)) return ReportFailure("create the folder", name, error);
  auto it = InsertBefore(entry, name, "", ROW_FOLDER);
  // The new folder gets its own "+" row, and is then expanded with the cursor on it.
  AddNewEntryRow(it);
  if (!tree_view) return;
  tree_view->expand_row(store->get_path(it), false);
  tree_view->set_cursor(store->get_path(it));
}

void CNavigationView::CreateNote(const Gtk::TreeModel::iterator& entry, const std::string& typed) {
  const std::string dir = Glib::ustring((*entry)[columns.dir]);
  std::string error, name;
  if (!AcceptNoteName(typed, name)) return;
  // Exclusive: a second row for an existing file would go stale on its
  // first rename.
  if (!files.CreateNote(dir + name + ".md", error)) return ReportFailure("create the note", name, error);
  if (observer) observer->NoteCreated(dir + name + ".md");
  auto it = InsertBefore(entry, name, ".md", ROW_NOTE);
  if (tree_view) tree_view->set_cursor(store->get_path(it));
  OpenNote(RowPath(it));
}

void CNavigationView::OnDelete() {
  if (!tree_view) return;
  auto it = tree_view->get_selection()->get_selected();
  // Nothing to delete with no selection, or on a "+" row.
  if (!it || (*it)[columns.type] == ROW_NEW_ENTRY) return;
  const bool folder = IsFolderType((*it)[columns.type]);
  const Glib::ustring name = (*it)[columns.name];
  // CanTrash decides both the dialog's wording and whether DeleteRow deletes for good.
  const bool trash = files.CanTrash(RowPath(it));
  const Glib::ustring primary = Glib::ustring::compose(folder ? _("Delete FOLDER %1?") : _("Delete note %1?"), name);
  const char* secondary =
      trash ? (folder ? _("The folder and every note in it go to the trash, from where they can be restored.")
                      : _("The note goes to the trash, from where it can be restored."))
            : (folder ? _("This file system has no trash: the folder and every note in it will be deleted for good.")
                      : _("This file system has no trash: the note will be deleted for good."));
  // A warning for a folder, or for a deletion with no trash to undo it from; a question for a note
  // going to the trash.
  const auto kind = folder || !trash ? Gtk::MESSAGE_WARNING : Gtk::MESSAGE_QUESTION;
  auto* parent = dynamic_cast<Gtk::Window*>(tree_view->get_toplevel());
  std::unique_ptr<Gtk::MessageDialog> dialog;
  if (parent)
    dialog = std::make_unique<Gtk::MessageDialog>(*parent, primary, false, kind, Gtk::BUTTONS_OK_CANCEL);
  else
    dialog = std::make_unique<Gtk::MessageDialog>(primary, false, kind, Gtk::BUTTONS_OK_CANCEL);
  dialog->set_secondary_text(secondary, false);
  // Cancel is what Return does: nothing goes without a deliberate choice.
  dialog->set_default_response(Gtk::RESPONSE_CANCEL);
  // run() waits for an answer; anything but OK, closing the dialog included, deletes nothing.
  if (dialog->run() != Gtk::RESPONSE_OK) return;
  dialog->hide();
  // The open note is closed first; an edit that cannot be saved keeps it
  // open, and then nothing is deleted.
  if (!OpenNote("")) return;
  DeleteRow(it, !trash);
}

// The file operation comes before the row: on failure the row stays and the user is told. Erasing
// a folder's row takes its child rows with it.
bool CNavigationView::DeleteRow(const Gtk::TreeModel::iterator& it, bool forGood) {
  const int type = (*it)[columns.type];
  if (type == ROW_NEW_ENTRY) return false;
  const std::string notePath = RowPath(it);
  if (!SaveBeforeMoving(notePath)) return false;
  std::string error;
  if (forGood ? !files.Delete(notePath, error) : !files.Trash(notePath, error)) {
    ReportFailure("delete", Glib::ustring((*it)[columns.name]), error);
    return false;
  }
  if (observer) observer->EntryRemoved(notePath);
  store->erase(it);
  return true;
}
