#include "app/preferences_dialog.h"

#include "app/window_style.h"

pen_rules::EPressureCurve PressureCurveOf(const Json::Value& config) {
  const std::string* stored = nullptr;
  std::string name;
  if (config.isMember("pressure_curve")) {
    if (config["pressure_curve"].isString()) name = config["pressure_curve"].asString();
    stored = &name;
  }
  return pen_rules::PressureCurveNamed(stored);
}

CPreferencesDialog::CPreferencesDialog(Gtk::Window& parent, const std::string& resourcePath, Json::Value& config,
                                       CWindowStyle& style)
    : parent(parent), resource_path(resourcePath), config(config), style(style) {}

void CPreferencesDialog::Run(const std::function<void()>& confirmed) {
  auto builder = Gtk::Builder::create_from_file(resource_path + "/data/preferences.glade");
  Gtk::Dialog* dialog = nullptr;
  Gtk::FileChooserButton* basePath = nullptr;
  Gtk::CheckButton* headerBar = nullptr;
  Gtk::CheckButton* highlightProxy = nullptr;
  Gtk::ComboBoxText* styleBox = nullptr;
  Gtk::ComboBoxText* pressure = nullptr;
  builder->get_widget("preferences", dialog);
  builder->get_widget("pressure_curve", pressure);
  builder->get_widget("base_path", basePath);
  builder->get_widget("use_headerbar", headerBar);
  builder->get_widget("use_highlight_proxy", highlightProxy);
  builder->get_widget("style", styleBox);
  if (!dialog || !basePath || !headerBar || !highlightProxy || !styleBox || !pressure) return;

  // The style shows at once, while the dialog is open; a cancel takes it back.
  const style_choice::EStyle shownStyle = style.Preference();
  styleBox->set_active_id(style_choice::ConfigValue(shownStyle));
  styleBox->signal_changed().connect(
      [this, styleBox]() { style.Set(style_choice::FromConfig(styleBox->get_active_id())); });

  basePath->set_current_folder(config["base_path"].asString());
  headerBar->set_active(config["use_headerbar"].asBool());
  highlightProxy->set_active(config["use_highlight_proxy"].asBool());
  // Without the key none is chosen, and pressure keeps its old meaning
  // until the user picks a curve.
  if (config.isMember("pressure_curve")) pressure->set_active_id(config["pressure_curve"].asString());
  // Over the window, as the desktop expects of a dialog.
  dialog->set_transient_for(parent);
  if (dialog->run() == Gtk::RESPONSE_OK) {
    // A folder chosen in the chooser is its selection; its current folder
    // is then the one the folder lies in.
    std::string folder = basePath->get_filename();
    if (folder.empty()) folder = basePath->get_current_folder();
    config["base_path"] = folder;
    config["use_highlight_proxy"] = highlightProxy->get_active();
    config["use_headerbar"] = headerBar->get_active();
    config["style"] = style_choice::ConfigValue(style.Preference());
    if (!pressure->get_active_id().empty()) config["pressure_curve"] = pressure->get_active_id().raw();
    confirmed();
  } else if (style.Preference() != shownStyle) {
    style.Set(shownStyle);
  }
  dialog->hide();
  delete dialog;
}
