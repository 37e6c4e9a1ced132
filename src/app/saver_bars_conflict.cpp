// The conflict bar: where the user's version is, how many changes came
// from elsewhere, and, while the run lasts, "Keep mine" and "Take theirs".
#include "app/saver_bars.h"

#include <glib/gi18n.h>

namespace {

Glib::ustring Quoted(const std::string& notePath) { return "\u201c" + Glib::Markup::escape_text(notePath) + "\u201d"; }

}  // namespace

// Adds the two choices and moves them to the front of the action area, then moves the bar's close
// button from the inner box to the end of that area.
void CSaverBars::AddConflictChoices() {
  keep_button = conflict_bar.add_button(_("_Keep mine"), kKeepMineResponse);
  take_button = conflict_bar.add_button(_("_Take theirs"), kTakeTheirsResponse);
  auto* actions = dynamic_cast<Gtk::ButtonBox*>(conflict_bar.get_action_area());
  // The content area's parent is the box that holds the content, the action area and the close
  // button; when the layout differs, the buttons stay where add_button put them.
  auto* box = dynamic_cast<Gtk::Box*>(conflict_bar.get_content_area()->get_parent());
  if (!actions || !box) return;
  actions->reorder_child(*keep_button, 0);
  actions->reorder_child(*take_button, 1);
  // The close button goes with the choices, which may go below the text.
  for (Gtk::Widget* child : box->get_children()) {
    auto* close = dynamic_cast<Gtk::Button*>(child);
    if (!close) continue;
    // The extra reference keeps the close button alive while it is out of any container, since
    // remove drops the box's reference.
    g_object_ref(close->gobj());
    box->remove(*close);
    actions->pack_end(*close, false, false);
    // Non-homogeneous, so the close button keeps its own size instead of the width of the text
    // buttons.
    actions->set_child_non_homogeneous(*close, true);
    g_object_unref(close->gobj());
  }
}

void CSaverBars::ShowConflict(const CNoteSaver::SConflict& conflict) {
  // A conflict that is no longer shown hides the bar.
  if (!conflict.shown) {
    conflict_bar.hide();
    return;
  }
  Glib::ustring text;
  // A run gets a count of changes and the two choices; otherwise the copy is named once and only
  // the copy and close buttons remain.
  if (conflict.run) {
    text = Glib::ustring::compose(_("<b>%1 was changed by another program while you were editing it.</b>"),
                                  Quoted(conflict.note)) +
           "\n";
    text += Glib::ustring::compose(
        g_dngettext(GETTEXT_PACKAGE, "%1 change arrived.", "%1 changes arrived.", gulong(conflict.changes)),
        conflict.changes);
    text += " ";
    // reload_waiting chooses whether the user's version is still in the window or the other
    // version already is.
    text += Glib::ustring::compose(conflict.reload_waiting
                                       ? _("Your version is saved as %1 and stays in the window until you pause.")
                                       : _("The window shows the other version; yours is saved as %1."),
                                   Quoted(conflict.copy));
  } else {
    text = Glib::ustring::compose(_("<b>%1 was changed by another program.</b>\nYour version is saved beside it as %2."),
                                  Quoted(conflict.note), Quoted(conflict.copy));
  }
  conflict_label.set_markup(text);
  if (keep_button) keep_button->set_visible(conflict.run);
  if (take_button) take_button->set_visible(conflict.run);
  // Three choices go below the text; one fits beside it.
  if (auto* box = dynamic_cast<Gtk::Box*>(conflict_bar.get_content_area()->get_parent()))
    box->set_orientation(conflict.run ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL);
  conflict_bar.show();
}
