/*
 * Builds the pen toolbar from toolbar.glade and adds one radio button for each entry of the
 * configuration's "colors" array, each tied to a "notebook.colorN" action that calls pick(n). All
 * colour buttons share one CSS provider whose rules colour each icon; Build creates that provider,
 * so it must run before WriteColorRules, which rebuilds every rule at once. A right-click on a
 * colour button opens a chooser that writes the configuration, rebuilds the rules and renames the
 * button. OnPenDevice moves the mode button and the cursor when motion comes from another device
 * or a refresh is flagged.
 */
#include "app/pen_toolbar.h"

#include <glib/gi18n.h>

#include <cstdio>

#include "app/colour_name.h"
#include "drawing/pen_event.h"
#include "editor/notebook.h"
#include "ink/shown_colour.h"

namespace {

// Entry n counted from 1, copied; a null value when "colors" is not an array or n is outside
// 1..size, so with three colours n = 4 or n = 0 gives null.
Json::Value ColorEntry(Json::Value& config, int n) {
  const Json::Value& colors = config["colors"];
  if (!colors.isArray() || n < 1 || Json::ArrayIndex(n) > colors.size()) return Json::Value();
  return colors[Json::ArrayIndex(n - 1)];
}

// A non-object entry, a missing key or a non-number reads as 0, so a malformed colour shows as
// black.
float Component(const Json::Value& entry, const char* key) {
  if (!entry.isObject() || !entry.isMember(key) || !entry[key].isNumeric()) return 0.0f;
  return entry[key].asFloat();
}

// The description a screen reader gives the button it reads
// is that button's own tooltip, not its tool item's.
void TooltipOnButton(Gtk::ToolItem& item) {
  // The item's own tooltip is read through Gtk::Widget, because the glade file sets it on the item
  // and not on its button.
  const Glib::ustring tooltip = item.Gtk::Widget::get_tooltip_text();
  if (tooltip.empty()) return;
  // Cleared on the item so the text is not held twice; Gtk::ToolItem's own setter below puts it on
  // the item's child button.
  gtk_widget_set_tooltip_text(GTK_WIDGET(item.gobj()), nullptr);
  item.set_tooltip_text(tooltip);
}

// Screen readers say the label; the icon alone shows the colour.
void NameColourButton(Gtk::ToolButton& button, float r, float g, float b) {
  // ColourName's English name goes through gettext, so the label is translated where the catalogue
  // has it.
  const Glib::ustring name = _(ColourName(r, g, b).c_str());
  button.set_label(name);
  button.set_tooltip_text(Glib::ustring::compose(_("%1 (right-click to change)"), name));
}

}  // namespace

CPenToolbar::CPenToolbar(Gtk::Window& window, Json::Value& config, CNotebook& notebook, std::function<void(int)> pick)
    : window(window), config(config), notebook(notebook), pick(std::move(pick)) {}

// Missing or malformed entries give 0, 0, 0 through ColorEntry and Component.
void CPenToolbar::ReadColor(int n, float& r, float& g, float& b) {
  Json::Value entry = ColorEntry(config, n);
  r = Component(entry, "r");
  g = Component(entry, "g");
  b = Component(entry, "b");
}

// Non-const operator[] makes "colors" an array when it is null and grows it with null entries up
// to n; n must be at least 1, since n - 1 is taken as an unsigned index.
void CPenToolbar::WriteColor(int n, float r, float g, float b) {
  Json::Value& entry = config["colors"][Json::ArrayIndex(n - 1)];
  entry["r"] = r;
  entry["g"] = g;
  entry["b"] = b;
}

// One rule per colour, and the provider's whole data is replaced, so every colour button repaints
// together; a colour shown as (1, 0.5, 0) gives "#color2 { -gtk-icon-palette: warning
// rgb(255,127,0); }", since 0.5 * 255 truncates to 127.
void CPenToolbar::WriteColorRules(bool darkPaper) {
  // Remembered so a right-click change rebuilds the rules for the same paper.
  dark = darkPaper;
  std::string rules;
  const Json::Value& colors = config["colors"];
  int count = colors.isArray() ? int(colors.size()) : 0;
  for (int n = 1; n <= count; ++n) {
    // Alpha is fixed at 1; only the first three shown components reach the rule.
    float stored[4] = {0, 0, 0, 1}, shown[4];
    ReadColor(n, stored[0], stored[1], stored[2]);
    // The buttons show the ink as the editor shows it.
    shown_colour::ShownInk(stored, dark, shown);
    char rule[128];
    std::snprintf(rule, sizeof rule, "#color%d { -gtk-icon-palette: warning rgb(%d,%d,%d); }\n", n,
                  int(double(shown[0]) * 255), int(double(shown[1]) * 255), int(double(shown[2]) * 255));
    rules += rule;
  }
  color_provider->load_from_data(rules);
}

void CPenToolbar::Build(const std::string& resourcePath) {
  auto display = Gdk::Display::get_default();
  // The index is the mode number that OnPenDevice passes in, 0 to 3, in the same order as its
  // button ids.
  const char* cursorNames[] = {"default", "text", "cell", "cross"};
  for (int i = 0; i < 4; ++i) cursors[i] = Gdk::Cursor::create(display, cursorNames[i]);

  builder = Gtk::Builder::create_from_file(resourcePath + "/data/toolbar.glade");
  builder->get_widget("toolbar", toolbar);
  // Without the toolbar nothing else can be built, so this fails at once instead of leaving a null
  // toolbar.
  if (!toolbar) throw Gtk::BuilderError(Gtk::BuilderError::INVALID_ID, "toolbar.glade has no \"toolbar\"");

  // Ids that do not resolve to a tool item are skipped.
  for (const char* id : {"text", "draw", "erase", "select", "thin", "medium", "thick"})
    if (auto* item = dynamic_cast<Gtk::ToolItem*>(builder->get_object(id).get())) TooltipOnButton(*item);

  color_provider = Gtk::CssProvider::create();
  // This rule holds until WriteColorRules replaces the provider's data with one rule for each
  // colour.
  color_provider->load_from_data("#color1 { -gtk-icon-palette: warning #ff00ff; }");

  const Json::Value& colors = config["colors"];
  int count = colors.isArray() ? int(colors.size()) : 0;
  Gtk::RadioToolButton::Group group;
  for (int n = 1; n <= count; ++n) {
    std::string name = "color" + std::to_string(n);
    notebook.ActionGroup()->add_action(name, [this, n]() { pick(n); });
    // All colour buttons share one group, so only one is active at a time.
    auto* button = Gtk::manage(new Gtk::RadioToolButton(group, name));
    // The widget name is both the CSS id "#colorN" of the icon rule and how a right-click finds
    // the button again.
    button->set_name(name);
    button->set_icon_name("pick-color-symbolic");
    float r, g, b;
    ReadColor(n, r, g, b);
    NameColourButton(*button, r, g, b);
    button->signal_button_press_event().connect(
        [this, n](GdkEventButton* event) { return OnColorButtonPress(event, n); }, true);
    button->get_style_context()->add_provider(color_provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The "notebook." prefix reaches the action added above to the notebook's action group.
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button->gobj()), ("notebook." + name).c_str());
    toolbar->append(*button);
  }
}

bool CPenToolbar::OnColorButtonPress(GdkEventButton* event, int n) {
  // Only the right button is handled; false lets other presses go on to the button's normal
  // activation.
  if (event->button != 3) return false;
  float r, g, b;
  ReadColor(n, r, g, b);
  Gtk::ColorChooserDialog dialog(_("Select a color"), window);
  char initial[64];
  // The chooser starts from the stored colour, not the one shown on dark paper; r = 0.5 gives 127.
  std::snprintf(initial, sizeof initial, "rgb(%d,%d,%d)", int(r * 255.0f), int(g * 255.0f), int(b * 255.0f));
  dialog.set_rgba(Gdk::RGBA(initial));
  if (dialog.run() == Gtk::RESPONSE_OK) {
    Gdk::RGBA chosen = dialog.get_rgba();
    WriteColor(n, float(chosen.get_red()), float(chosen.get_green()), float(chosen.get_blue()));
    WriteColorRules(dark);
    // Read back from the configuration, so the name follows the values as stored.
    ReadColor(n, r, g, b);
    for (auto* item : toolbar->get_children())
      if (auto* button = dynamic_cast<Gtk::ToolButton*>(item);
          button && button->get_name() == "color" + std::to_string(n))
        NameColourButton(*button, r, g, b);
  }
  return true;
}

// Works only when motion comes from another device or cursor_refresh is set, and returns false on
// every path, so the event goes on to other handlers.
bool CPenToolbar::OnPenDevice(GdkEventMotion* event) {
  SPenEvent pen = PenEventFrom(reinterpret_cast<GdkEvent*>(event));
  const void* device = pen.device;
  if (device != notebook.PenState().last_device) {
    notebook.PenState().last_device = device;
    // Enter gives the mode the new device is in, and its toggle button is made active.
    int mode = notebook.PenState().device_modes.Enter(pen);
    const char* ids[] = {"text", "draw", "erase", "select"};
    auto* button =
        dynamic_cast<Gtk::ToggleToolButton*>(builder->get_object(ids[mode >= 1 && mode <= 3 ? mode : 0]).get());
    if (button) button->set_active(true);
  } else if (!notebook.PenState().cursor_refresh) {
    return false;
  }
  // Cleared so later motions from the same device return early until a refresh is flagged again.
  notebook.PenState().cursor_refresh = false;
  int mode = notebook.PenState().device_modes.ModeOf(device);
  // A mode outside 0..3 leaves the cursor as it was; the text cursor is visible only in mode 0.
  if (mode >= 0 && mode <= 3) {
    notebook.SetTextCursor(cursors[mode]);
    notebook.set_cursor_visible(mode == 0);
  }
  return false;
}
