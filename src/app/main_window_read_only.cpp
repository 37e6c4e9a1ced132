// A note the editor cannot write back exactly is shown read-only: nothing
// in the window changes it, and a bar says why.
#include "app/main_window.h"

#include <glib/gi18n.h>

void CMainWindow::BuildReadOnlyBar() {
  read_only_bar.set_message_type(Gtk::MESSAGE_INFO);
  read_only_label.set_line_wrap(true);
  read_only_label.set_xalign(0);
  read_only_label.set_text(_("This note is not UTF-8 text; Quillon shows it read-only so that nothing in it is lost."));
  dynamic_cast<Gtk::Container*>(read_only_bar.get_content_area())->add(read_only_label);
  read_only_bar.show_all_children();
  read_only_bar.set_no_show_all(true);
  editor_column.pack_start(read_only_bar, false, false);
  saver->signal_read_only().connect(
      [this](CNoteSaver::EReadOnly reason) { read_only_bar.set_visible(reason != CNoteSaver::EReadOnly::kWritable); });
}
