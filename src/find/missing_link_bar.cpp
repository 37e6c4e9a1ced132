/*
 * Sets up the info bar's wrapped label and Create button, then fills them for each case. `missing`
 * holds the path Create emits and is empty whenever creating isn't offered. Any response, closing
 * included, hides the bar.
 */
#include "find/missing_link_bar.h"

#include <glib/gi18n.h>

namespace {

enum { kCreate = 1 };

// Escaped so characters such as < or & in a path stay text inside the label's markup.
Glib::ustring Quoted(const std::string& text) { return "\u201c" + Glib::Markup::escape_text(text) + "\u201d"; }

}  // namespace

CMissingLinkBar::CMissingLinkBar() {
  create_button = add_button(_("_Create"), kCreate);
  set_show_close_button(true);
  label.set_line_wrap(true);
  label.set_xalign(0);
  dynamic_cast<Gtk::Container*>(get_content_area())->add(label);
  signal_response().connect([this](int response) {
    hide();
    // Create is emitted only when a path was offered.
    if (response == kCreate && !missing.empty()) create.emit(missing);
  });
  show_all_children();
  set_no_show_all(true);  // shown only when a link led nowhere
}

void CMissingLinkBar::ShowMissing(const std::string& notePath, bool canCreate) {
  // Emptied when creation isn't allowed, so a later response emits nothing.
  missing = canCreate ? notePath : std::string();
  set_message_type(Gtk::MESSAGE_INFO);
  label.set_markup(Glib::ustring::compose(_("<b>The note %1 does not exist.</b>"), Quoted(notePath)) + "\n" +
                   (canCreate ? _("Create it, and the link leads to it.") : _("The link leads to no note.")));
  create_button->set_visible(canCreate);
  show();
}

void CMissingLinkBar::ShowOutside(const std::string& target) {
  missing.clear();
  set_message_type(Gtk::MESSAGE_WARNING);
  label.set_markup(Glib::ustring::compose(_("<b>The link %1 leads outside the notes folder.</b>"), Quoted(target)) +
                   "\n" + _("Quillon opens only notes inside it."));
  create_button->set_visible(false);
  show();
}
