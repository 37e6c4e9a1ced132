#pragma once

#include <gtkmm.h>

#include <string>

// Says why a clicked link opened nothing, over the note that stays open:
// a note that does not exist, offered to be created, or a target outside
// the notes base, which is never opened.
class CMissingLinkBar : public Gtk::InfoBar {
public:
  CMissingLinkBar();

  // `notePath` does not exist; `canCreate` when it names a note that the
  // tree may make.
  void ShowMissing(const std::string& notePath, bool canCreate);
  // `target`, as written in the link, leads out of the notes base.
  void ShowOutside(const std::string& target);

  const std::string& MissingPath() const { return missing; }
  const Gtk::Label& Label() const { return label; }
  Gtk::Button* CreateButton() { return create_button; }
  // "Create" pressed, with the missing note's path.
  sigc::signal<void, const std::string&>& signal_create() { return create; }

private:
  Gtk::Label label;
  Gtk::Button* create_button = nullptr;
  std::string missing;
  sigc::signal<void, const std::string&> create;
};
