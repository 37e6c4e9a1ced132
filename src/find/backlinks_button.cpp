/*
 * Builds the backlinks control: one count shown either by a header-bar menu button or by a
 * right-justified menu-bar item, both opening the same popover, whose list holds one row for each
 * linking note. SetLinks and Clear replace `links`, rebuild rows and labels through Fill, then set
 * visibility through Show. `shown` keeps the last visibility asked for, so whichever of
 * HeaderBarButton or MenuBarItem is called later applies it. Activating a row maps its index back
 * into `links` and emits that note's path with its first matched line.
 */
#include "find/backlinks_button.h"

#include <glib/gi18n.h>

#include "find/search_text.h"

namespace {

// gettext picks singular or plural from n, and the number is inserted grouped; 1 gives the first
// form, 3 the second.
Glib::ustring CountText(size_t n) {
  return Glib::ustring::compose(g_dngettext(GETTEXT_PACKAGE, "%1 note links here", "%1 notes link here", gulong(n)),
                                search_text::Grouped(n));
}

}  // namespace

CBacklinksButton::CBacklinksButton() {
  icon.set_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_BUTTON);
  content.pack_start(icon, false, false);
  content.pack_start(count, false, false);
  content.show_all();
  button.add(content);
  button.set_popover(popover);
  // Kept out of show_all on the window, so only Show decides whether the button or the item
  // appears.
  button.set_no_show_all(true);
  button.get_accessible()->set_name(_("Linked from"));
  list.get_accessible()->set_name(_("Notes linking here"));
  item.set_no_show_all(true);
  item.set_right_justified(true);
  // The item has no popover of its own; each activation points the shared popover at it.
  item.signal_activate().connect([this]() {
    popover.set_relative_to(item);
    popover.popup();
  });

  title.set_markup(Glib::ustring("<b>") + _("Linked from") + "</b>");
  title.set_xalign(0);
  empty.set_text(_("No notes link to this one."));
  empty.get_style_context()->add_class("dim-label");
  empty.set_no_show_all(true);
  list.set_selection_mode(Gtk::SELECTION_NONE);
  list.set_activate_on_single_click(true);
  list.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    const size_t index = size_t(row->get_index());
    // Fill appends one row per link in order, so a row's index is its position in `links`; other
    // indexes are ignored.
    if (index >= links.size()) return;
    const std::string path = links[index].path;
    // Copied before popdown and emit, so the values sent don't depend on `links` staying unchanged
    // while handlers run; a link with no lines sends an empty match.
    const note_lines::SLineMatch line = links[index].lines.empty() ? note_lines::SLineMatch() : links[index].lines[0];
    popover.popdown();
    activated.emit(path, line);
  });
  scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll.set_propagate_natural_height(true);
  // The list grows to its natural height up to 420 pixels, then scrolls.
  scroll.set_max_content_height(420);
  scroll.add(list);
  box.set_border_width(10);
  box.set_size_request(320, -1);
  box.pack_start(title, false, false);
  box.pack_start(empty, false, false);
  box.pack_start(scroll, true, true);
  box.show_all();
  popover.add(box);
  // Fill once so the count, tooltip and empty message match the empty list from the start.
  Fill();
}

Gtk::MenuButton& CBacklinksButton::HeaderBarButton() {
  in_menu_bar = false;
  Show(shown);
  return button;
}

Gtk::MenuItem& CBacklinksButton::MenuBarItem() {
  in_menu_bar = true;
  button.unset_popover();  // the item opens it instead
  Show(shown);
  return item;
}

void CBacklinksButton::SetLinks(std::vector<SBacklink> found) {
  links = std::move(found);
  Fill();
  Show(true);
}

void CBacklinksButton::Clear() {
  links.clear();
  Fill();
  popover.popdown();
  Show(false);
}

void CBacklinksButton::Show(bool visible) {
  shown = visible;
  // At most one of the two is visible, chosen by in_menu_bar; `shown` false hides both.
  button.set_visible(visible && !in_menu_bar);
  item.set_visible(visible && in_menu_bar);
}

void CBacklinksButton::Fill() {
  // The rows the list made around each entry go with their removal.
  for (auto* row : list.get_children()) list.remove(*row);
  for (const auto& link : links) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* name = Gtk::manage(new Gtk::Label());
    const std::string folder = search_text::NoteFolder(link.path);
    name->set_markup("<b>" + Glib::Markup::escape_text(search_text::NoteName(link.path)) + "</b>" +
                     (folder == "/" ? "" : "  <small>" + Glib::Markup::escape_text(folder) + "</small>"));
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*name, false, false);
    if (!link.lines.empty()) {
      auto* line = Gtk::manage(new Gtk::Label());
      // Only the first line that holds the link is shown, with its match ranges marked.
      line->set_markup("<small>" + search_text::LineMarkup(link.lines[0].text, link.lines[0].ranges) + "</small>");
      line->set_xalign(0);
      line->set_ellipsize(Pango::ELLIPSIZE_END);
      line->get_style_context()->add_class("dim-label");
      row->pack_start(*line, false, false);
    }
    row->set_margin_top(4);
    row->set_margin_bottom(4);
    row->show_all();
    list.append(*row);
  }
  const size_t n = links.size();
  count.set_text(search_text::Grouped(n));
  button.set_tooltip_text(n == 0 ? Glib::ustring(_("No notes link here")) : CountText(n));
  button.get_accessible()->set_description(n == 0 ? Glib::ustring(_("No notes link here")) : CountText(n));
  item.set_label(Glib::ustring::compose(_("Linked from %1"), search_text::Grouped(n)));
  // With no links the message replaces the list, so the popover never shows an empty scroll area.
  empty.set_visible(n == 0);
  scroll.set_visible(n > 0);
}
