// The note tree with the user's edits: a name typed into a row's cell, and
// confirmation dialogs answered as the user would.
#pragma once

#include <string>

#include "navigation_fixture.h"

class NavigationEdit : public NavigationFixture {
protected:
  void Edit(const std::string& notePath, const std::string& text) {
    nav->OnNameEdited(PathOf(notePath).to_string(), text);
  }
  // Answers the next confirmation dialog with `response`, noting its texts.
  void AnswerDialogs(int response) {
    answer = AnswerMessageDialogs(response, [this](Gtk::MessageDialog& dialog) {
      asked = dialog.property_text().get_value();
      secondary = dialog.property_secondary_text().get_value();
      warning = dialog.property_message_type().get_value() == Gtk::MESSAGE_WARNING;
    });
  }
  void TearDown() override {
    answer.disconnect();
    NavigationFixture::TearDown();
  }

  sigc::connection answer;
  std::string asked, secondary;
  bool warning = false;
};
