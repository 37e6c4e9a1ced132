// A note the editor cannot write back exactly is shown read-only: nothing
// in the window changes it, and a bar says why.
#include <cstdio>

#include "app/main_window.h"

void CMainWindow::BuildReadOnlyBar() {
  read_only_bar.set_message_type(Gtk::MESSAGE_INFO);
  read_only_label.set_line_wrap(true);
  read_only_label.set_xalign(0);
  read_only_label.set_text("This note is not UTF-8 text; Quillon shows it read-only so that nothing in it is lost.");
  dynamic_cast<Gtk::Container*>(read_only_bar.get_content_area())->add(read_only_label);
  read_only_bar.show_all_children();
  read_only_bar.set_no_show_all(true);
  editor_column.pack_start(read_only_bar, false, false);
}

void CMainWindow::SetReadOnly(bool readOnly) {
  read_only_note = readOnly;
  read_only_bar.set_visible(readOnly);
}

bool CMainWindow::SaveReadOnly(gint64 pending) {
  if (!EditorChanged(pending)) return true;
  // Nothing should have changed it: keep the change rather than claim it
  // was saved, and let the user discard it.
  notebook.last_change_time = pending;
  save_error = "it is shown read-only, so that nothing in it is lost";
  std::fprintf(stderr, "Error: Failed to save document %s: %s\n", open_note_path.c_str(), save_error.c_str());
  return false;
}
