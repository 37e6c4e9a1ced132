// The conflict bar: where the user's version is, how many changes came
// from elsewhere, and, while the run lasts, "Keep mine" and "Take theirs".
#include "app/saver_bars.h"

namespace {

Glib::ustring Quoted(const std::string& notePath) { return "\u201c" + Glib::Markup::escape_text(notePath) + "\u201d"; }

}  // namespace

void CSaverBars::AddConflictChoices() {
  keep_button = conflict_bar.add_button("_Keep mine", kKeepMineResponse);
  take_button = conflict_bar.add_button("_Take theirs", kTakeTheirsResponse);
  auto* actions = dynamic_cast<Gtk::ButtonBox*>(conflict_bar.get_action_area());
  auto* box = dynamic_cast<Gtk::Box*>(conflict_bar.get_content_area()->get_parent());
  if (!actions || !box) return;
  actions->reorder_child(*keep_button, 0);
  actions->reorder_child(*take_button, 1);
  // The close button goes with the choices, which may go below the text.
  for (Gtk::Widget* child : box->get_children()) {
    auto* close = dynamic_cast<Gtk::Button*>(child);
    if (!close) continue;
    g_object_ref(close->gobj());
    box->remove(*close);
    actions->pack_end(*close, false, false);
    actions->set_child_non_homogeneous(*close, true);
    g_object_unref(close->gobj());
  }
}

void CSaverBars::ShowConflict(const CNoteSaver::SConflict& conflict) {
  if (!conflict.shown) {
    conflict_bar.hide();
    return;
  }
  Glib::ustring text = "<b>" + Quoted(conflict.note) + " was changed by another program";
  if (conflict.run) {
    text += " while you were editing it.</b>\n";
    text += conflict.changes == 1 ? Glib::ustring("1 change arrived. ")
                                  : Glib::ustring::compose("%1 changes arrived. ", conflict.changes);
    text += conflict.reload_waiting ? "Your version is saved as " + Quoted(conflict.copy) +
                                          " and stays in the window until you pause."
                                    : "The window shows the other version; yours is saved as " +
                                          Quoted(conflict.copy) + ".";
  } else {
    text += ".</b>\nYour version is saved beside it as " + Quoted(conflict.copy) + ".";
  }
  conflict_label.set_markup(text);
  if (keep_button) keep_button->set_visible(conflict.run);
  if (take_button) take_button->set_visible(conflict.run);
  // Three choices go below the text; one fits beside it.
  if (auto* box = dynamic_cast<Gtk::Box*>(conflict_bar.get_content_area()->get_parent()))
    box->set_orientation(conflict.run ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  conflict_bar.show();
}
