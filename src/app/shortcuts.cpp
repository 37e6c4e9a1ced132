#include "app/shortcuts.h"

#include <glib/gi18n.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/application.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/toggletoolbutton.h>

#include <vector>

namespace {

const char* const kWidths[] = {"thin", "medium", "thick"};

Gtk::ToggleToolButton* Button(const Glib::RefPtr<Gtk::Builder>& toolbar, const char* id) {
  return dynamic_cast<Gtk::ToggleToolButton*>(toolbar->get_object(id).get());
}

}  // namespace

CShortcuts::~CShortcuts() {
  // A toplevel lives until it is destroyed; the window keeps only a
  // reference to it.
  if (overlay) gtk_widget_destroy(overlay);
}

void CShortcuts::Install(Gtk::ApplicationWindow& window, const Glib::RefPtr<Gtk::Builder>& toolbarBuilder,
                         const std::string& resourcePath) {
  toolbar = toolbarBuilder;
  const struct {
    const char* action;
    const char* button;  // a mode button, or null for a width step
    int step;
  } pen[] = {{"pen-text", "text", 0},     {"pen-draw", "draw", 0},      {"pen-erase", "erase", 0},
             {"pen-select", "select", 0}, {"pen-thinner", nullptr, -1}, {"pen-thicker", nullptr, 1}};
  for (const auto& entry : pen) {
    const char* button = entry.button;
    const int step = entry.step;
    window.add_action(entry.action, [this, button, step]() { Press(button ? button : SteppedWidth(step)); });
  }
  // Through the window's close request: the same saving, and the same
  // question when the note cannot be saved, as closing the window.
  window.add_action("quit", [&window]() { window.close(); });

  auto builder = Gtk::Builder::create_from_file(resourcePath + "/data/shortcuts.ui");
  Glib::RefPtr<Glib::Object> found = builder->get_object("shortcuts");
  GObject* shortcuts = found ? found->gobj() : nullptr;
  if (!GTK_IS_SHORTCUTS_WINDOW(shortcuts))
    throw Gtk::BuilderError(Gtk::BuilderError::INVALID_ID, "shortcuts.ui has no window \"shortcuts\"");
  // Adds the action "win.show-help-overlay".
  gtk_application_window_set_help_overlay(window.gobj(), GTK_SHORTCUTS_WINDOW(shortcuts));
  overlay = GTK_WIDGET(shortcuts);

  Glib::RefPtr<Gtk::Application> application = window.get_application();
  if (!application) return;
  const std::vector<std::pair<const char*, std::vector<Glib::ustring>>> accels = {
      {"notebook.next-note", {"<Primary>Tab"}},
      {"notebook.prev-note", {"<Primary><Shift>Tab"}},
      {"notebook.show-find", {"<Primary>F"}},
      {"win.show-help-overlay", {"<Primary>question"}},
      {"win.quit", {"<Primary>q"}},
      {"win.pen-text", {"<Alt>1"}},
      {"win.pen-draw", {"<Alt>2"}},
      {"win.pen-erase", {"<Alt>3"}},
      {"win.pen-select", {"<Alt>4"}},
      {"win.pen-thinner", {"<Alt>minus"}},
      {"win.pen-thicker", {"<Alt>plus", "<Alt>equal"}},
  };
  for (const auto& entry : accels) application->set_accels_for_action(entry.first, entry.second);
}

void CShortcuts::AddToMenu(Gtk::Menu& menu) {
  auto* item = Gtk::manage(new Gtk::MenuItem(_("Keyboard Shortcuts")));
  gtk_actionable_set_action_name(GTK_ACTIONABLE(item->gobj()), "win.show-help-overlay");
  // Shows the keys beside the item, as menus built from a model do.
  if (auto* label = dynamic_cast<Gtk::AccelLabel*>(item->get_child()))
    label->set_accel(GDK_KEY_question, Gdk::CONTROL_MASK);
  menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  menu.append(*item);
  menu.show_all();
}

const char* CShortcuts::SteppedWidth(int step) const {
  int active = 1;
  for (int i = 0; i < 3; ++i)
    if (auto* button = Button(toolbar, kWidths[i]); button && button->get_active()) active = i;
  const int stepped = active + step;
  return kWidths[stepped < 0 ? 0 : stepped > 2 ? 2 : stepped];
}

void CShortcuts::Press(const char* id) {
  // An active button is the mode or width in use already.
  if (auto* button = Button(toolbar, id)) button->set_active(true);
}
