// The resource files load with the real toolkit, and the markdown languages
// put the context classes that markup hiding relies on where they belong.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtksourceviewmm.h>
#include <json/json.h>

#include <fstream>
#include <set>

#include "support/test_util.h"

namespace {

// QL_SOURCE_DIR must expand to a string naming the source tree, and every resource below is read
// relative to it.
const std::string kRoot = QL_SOURCE_DIR;
// The language manager and the style scheme manager both search this folder.
const std::string kSourceView = kRoot + "/sourceview/";

// Language manager set up as the editor does without the generated
// listing: our directory first, then the toolkit's default path. It must
// outlive the buffers that use its languages.
Glib::RefPtr<Gsv::LanguageManager> Languages() {
  // The manager is static, so it lives until the process ends: buffers made in one test still
  // refer to its languages, and later calls reuse the same search path instead of building a new
  // manager.
  static Glib::RefPtr<Gsv::LanguageManager> manager;
  if (!manager) {
    manager = Gsv::LanguageManager::create();
    std::vector<std::string> path = manager->get_search_path();
    // Inserting at the front lets the project's own language files shadow any toolkit language
    // with the same id, which is why the name check below can expect the project's markdown.
    path.insert(path.begin(), kSourceView);
    manager->set_search_path(path);
  }
  return manager;
}

Glib::RefPtr<Gsv::StyleScheme> Scheme() {
  auto manager = Gsv::StyleSchemeManager::create();
  // Only the project's folder is searched, so a missing scheme gives a null pointer instead of a
  // system scheme.
  manager->set_search_path({kSourceView});
  return manager->get_scheme("quillon");
}

Glib::RefPtr<Gsv::Buffer> Highlight(const std::string& language, const Glib::ustring& text) {
  auto lang = Languages()->get_language(language);
  // ASSERT_* works only in functions returning void, so a missing language is reported here and
  // the test carries on.
  EXPECT_TRUE(lang) << language;
  auto buffer = Gsv::Buffer::create(lang);
  buffer->set_text(text);
  // Highlighting normally runs lazily from the main loop. Forcing it over the whole buffer makes
  // the context classes queryable at once, with no loop running.
  buffer->ensure_highlight(buffer->begin(), buffer->end());
  return buffer;
}

// The sample has one line per construct the language must mark: heading, emphasis, strike, inline
// code, an underscore inside a word, a link, an image, an autolink, two task items, a quote, a
// rule and a fenced block. Plain text follows to show that nothing leaks past the closing fence.
const char* const kSample =
    "# Title\n"
    "Some **bold**, _em_, ~~gone~~ and `code` in snake_case_name.\n"
    "See [label](notes/other.md), ![alt](pic.png) and <https://example.org>.\n"
    "- [ ] open\n"
    "* [x] done\n"
    "> quote\n"
    "---\n"
    "```c\n"
    "int x;\n"
    "```\n"
    "plain end\n";

struct ClassCase {
  const char* needle;  // first occurrence in the sample
  int offset;          // character inside the needle
  // The context class that the row expects to find present or absent at that character.
  const char* cls;
  bool expected;
};

// Character at needle + offset in the buffer.
Gtk::TextIter At(const Glib::RefPtr<Gsv::Buffer>& buffer, const ClassCase& c) {
  Gtk::TextIter start, end;
  // The search starts at the buffer's beginning, so only the first occurrence counts and needles
  // must be unique. This is why "```\nplain" is used to reach the closing fence rather than the
  // opening one.
  bool found = buffer->begin().forward_search(c.needle, Gtk::TEXT_SEARCH_TEXT_ONLY, start, end);
  EXPECT_TRUE(found) << c.needle;
  // forward_chars counts characters, not bytes, so offsets stay correct on lines with multibyte
  // text.
  start.forward_chars(c.offset);
  return start;
}

// Taking the array by reference keeps its length N, so the loop sees every case without a separate
// count.
template <size_t N>
void ExpectClasses(const Glib::RefPtr<Gsv::Buffer>& buffer, const ClassCase (&cases)[N]) {
  // The message names the needle, offset and class, so a failing row in a long table can be found.
  for (const auto& c : cases)
    EXPECT_EQ(buffer->iter_has_context_class(At(buffer, c), c.cls), c.expected)
        << c.needle << " +" << c.offset << " " << c.cls;
}

}  // namespace

// Every style id the markdown language uses must resolve in the scheme, and a set of ids that the
// code-block language needs must be among them.
TEST(ResourcesGuiTest, SchemeDefinesEveryStyleOfTheLanguages) {
  auto scheme = Scheme();
  ASSERT_TRUE(scheme);
  auto manager = Languages();
  // Each language is asserted, so a missing one stops the test before the markdown language is
  // dereferenced below.
  for (const char* id : {"markdown", "markdown-basic", "markdownlisting"}) {
    auto lang = manager->get_language(id);
    ASSERT_TRUE(lang) << id;
  }
  // Ours, not the toolkit's own markdown.
  EXPECT_EQ(manager->get_language("markdown")->get_name(), "Markdown (Quillon)");
  // The generated code-block language refers to these.
  std::vector<Glib::ustring> ids = manager->get_language("markdown")->get_style_ids();
  std::set<Glib::ustring> styles(ids.begin(), ids.end());
  for (const char* needed : {"markdown:tag", "markdown:known-lang", "markdown:unknown-lang", "markdown:code"})
    EXPECT_TRUE(styles.count(needed)) << needed;
  // This checks the whole list reported by the language, not only the four required ids.
  for (const auto& id : ids) EXPECT_TRUE(scheme->get_style(id)) << id;
}

// Each row picks one character. For example, {"# Title", 2} is the T: it lies inside the heading's
// prox region and has extra-space, but it is not invisible. Offsets 0 and 1, the hash and the
// space, are invisible.
TEST(ResourcesGuiTest, MarkdownMarksProximityRegions) {
  auto buffer = Highlight("markdown", kSample);
  // Rows expecting false matter as much. The letters of bold, em and code stay visible, the
  // underscores in snake_case_name start no emphasis, and the fenced code and the plain line after
  // it carry no prox.
  const ClassCase cases[] = {
      {"# Title", 0, "prox", true},          {"# Title", 0, "invisible", true},
      {"# Title", 1, "invisible", true},     {"# Title", 2, "invisible", false},
      {"# Title", 2, "prox", true},          {"# Title", 2, "extra-space", true},
      {"**bold**", 0, "invisible", true},    {"**bold**", 2, "prox", true},
      {"**bold**", 2, "invisible", false},   {"**bold**", 7, "invisible", true},
      {", _em_", 2, "invisible", true},      {", _em_", 3, "invisible", false},
      {"~~gone~~", 1, "invisible", true},    {"~~gone~~", 2, "prox", true},
      {"`code`", 0, "invisible", true},      {"`code`", 1, "mono", true},
      {"`code`", 1, "invisible", false},     {"snake_case", 5, "prox", false},
      {"[label]", 0, "invisible", true},     {"[label]", 1, "link", true},
      {"[label]", 1, "invisible", false},    {"notes/other", 0, "url", true},
      {"notes/other", 0, "invisible", true}, {"notes/other", 0, "link", true},
      {"![alt]", 0, "image", true},          {"![alt]", 0, "prox", true},
      {"pic.png", 0, "url", true},           {"pic.png", 0, "invisible", true},
      {"<https", 0, "invisible", true},      {"<https", 1, "url", true},
      {"- [ ] open", 0, "prox", false},      {"- [ ] open", 2, "checkbox", true},
      {"- [ ] open", 2, "prox", true},       {"- [ ] open", 4, "invisible", true},
      {"- [ ] open", 6, "prox", false},      {"* [x] done", 2, "checkbox", true},
      {"> quote", 0, "invisible", true},     {"> quote", 2, "blockquote-text", true},
      {"> quote", 2, "prox", false},         {"---", 1, "hline", true},
      {"---", 1, "invisible", true},         {"```c", 0, "cbstart", true},
      {"```c", 0, "invis", true},            {"```c", 3, "cbtag", true},
      {"int x;", 0, "mono", true},           {"int x;", 0, "prox", false},
      {"```\nplain", 0, "cbend", true},      {"plain end", 0, "prox", false},
  };
  ExpectClasses(buffer, cases);
}

// A widget's prox region and its class must begin exactly at the character where the editor puts a
// child anchor, not before it.
TEST(ResourcesGuiTest, WidgetRegionsBeginAtTheirAnchor) {
  auto lang = Languages()->get_language("markdown");
  auto buffer = Gsv::Buffer::create(lang);
  buffer->set_text("- [x] done\n![alt](pic.png)\n");
  // The editor puts an anchor in front of a widget region.
  buffer->create_child_anchor(buffer->get_iter_at_line_offset(0, 2));
  buffer->create_child_anchor(buffer->get_iter_at_line(1));
  // Highlighting is forced after the anchors go in, so the classes are computed over text that
  // includes the anchor characters.
  buffer->ensure_highlight(buffer->begin(), buffer->end());
  struct {
    int line, offset;
    const char* cls;
  } anchors[] = {{0, 2, "checkbox"}, {1, 0, "image"}};
  for (const auto& a : anchors) {
    Gtk::TextIter anchor = buffer->get_iter_at_line_offset(a.line, a.offset);
    // If no anchor sat at this offset, the class checks would test the wrong character, so the
    // test stops here.
    ASSERT_TRUE(anchor.get_child_anchor());
    EXPECT_TRUE(buffer->iter_has_context_class(anchor, "prox")) << a.cls;
    EXPECT_TRUE(buffer->iter_has_context_class(anchor, a.cls)) << a.cls;
    Gtk::TextIter next = anchor;
    next.forward_char();
    // The character after the anchor, where the original markup starts, must still lie in the
    // region.
    EXPECT_TRUE(buffer->iter_has_context_class(next, a.cls)) << a.cls;
    // At offset 0 there is no earlier character on the line. For the checkbox, the space before
    // the anchor must lie outside prox.
    if (a.offset > 0) {
      Gtk::TextIter before = anchor;
      before.backward_char();
      EXPECT_FALSE(buffer->iter_has_context_class(before, "prox")) << a.cls;
    }
  }
}

// The basic language still marks markup but defines no prox or invisible regions, so nothing in it
// can be hidden.
TEST(ResourcesGuiTest, BasicMarkdownHasNoProximityRegions) {
  auto buffer = Highlight("markdown-basic", kSample);
  Gtk::TextIter start = buffer->begin();
  EXPECT_FALSE(buffer->iter_has_context_class(start, "prox"));
  // The toggle search returns false when the class never starts anywhere ahead. start is reset
  // before the second search because this call may have moved it.
  EXPECT_FALSE(buffer->iter_forward_to_context_class_toggle(start, "prox"));
  start = buffer->begin();
  EXPECT_FALSE(buffer->iter_forward_to_context_class_toggle(start, "invisible"));
  // invis is false here but true in the full language, so the code fence stays shown.
  const ClassCase cases[] = {
      {"# Title", 2, "extra-space", true}, {"`code`", 1, "mono", true},  {"[label]", 1, "link", true},
      {"notes/other", 0, "url", true},     {"```c", 0, "cbstart", true}, {"```c", 0, "invis", false},
  };
  ExpectClasses(buffer, cases);
}

// load_from_path and create_from_file throw on a parse error, so reaching each later check means
// the file parsed.
TEST(ResourcesGuiTest, StyleSheetAndInterfaceDescriptionsLoad) {
  auto css = Gtk::CssProvider::create();
  EXPECT_NO_THROW(css->load_from_path(kRoot + "/data/stylesheet.css"));

  auto toolbar = Gtk::Builder::create_from_file(kRoot + "/data/toolbar.glade");
  Gtk::Toolbar* bar = nullptr;
  toolbar->get_widget("toolbar", bar);
  ASSERT_TRUE(bar);
  // The project icon folder is added before any lookup, so toolbar icon names can resolve from it.
  Gtk::IconTheme::get_default()->append_search_path(kRoot + "/data/icons");
  struct {
    const char* id;
    const char* action;
    // This names the button whose radio group this one should share. Only "text" is compared, so
    // any other value means a group of its own.
    const char* group_of;
  } buttons[] = {
      {"text", "notebook.cmode-text", "text"},     {"draw", "notebook.cmode-draw", "text"},
      {"erase", "notebook.cmode-erase", "text"},   {"select", "notebook.cmode-select", "text"},
      {"medium", "notebook.stroke2", "medium"},
  };
  Gtk::RadioToolButton* text = nullptr;
  toolbar->get_widget("text", text);
  ASSERT_TRUE(text);
  for (const auto& b : buttons) {
    Gtk::RadioToolButton* button = nullptr;
    toolbar->get_widget(b.id, button);
    ASSERT_TRUE(button) << b.id;
    EXPECT_STREQ(gtk_actionable_get_action_name(GTK_ACTIONABLE(button->gobj())), b.action);
    // Two radio tool buttons are in the same group when they return the same group list.
    bool same_group = gtk_radio_tool_button_get_group(button->gobj()) == gtk_radio_tool_button_get_group(text->gobj());
    // The four mode buttons must share the text button's group and the stroke button must not, so
    // choosing a stroke does not deselect the mode.
    EXPECT_EQ(same_group, std::string(b.group_of) == "text") << b.id;
  }
  // Every tool button needs an icon that resolves at 16 px and a tooltip. Children that are not
  // tool buttons fail the cast and are skipped.
  for (Gtk::Widget* child : bar->get_children()) {
    auto* item = dynamic_cast<Gtk::ToolButton*>(child);
    if (!item) continue;
    EXPECT_TRUE(Gtk::IconTheme::get_default()->lookup_icon(item->get_icon_name(), 16, Gtk::IconLookupFlags()))
        << item->get_icon_name();
    EXPECT_FALSE(item->get_tooltip_text().empty()) << item->get_icon_name();
  }
  // is_symbolic checks that the lookup found a symbolic icon, which the toolkit recolours to match
  // the theme.
  Gtk::IconInfo pick = Gtk::IconTheme::get_default()->lookup_icon("pick-color-symbolic", 16, Gtk::IconLookupFlags());
  ASSERT_TRUE(pick);
  EXPECT_TRUE(pick.is_symbolic());

  auto prefs = Gtk::Builder::create_from_file(kRoot + "/data/preferences.glade");
  Gtk::Dialog* dialog = nullptr;
  Gtk::FileChooserButton* base = nullptr;
  Gtk::CheckButton *headerbar = nullptr, *proxy = nullptr;
  prefs->get_widget("preferences", dialog);
  prefs->get_widget("base_path", base);
  prefs->get_widget("use_headerbar", headerbar);
  prefs->get_widget("use_highlight_proxy", proxy);
  ASSERT_TRUE(dialog && base && headerbar && proxy);
  EXPECT_TRUE(dialog->get_widget_for_response(Gtk::RESPONSE_OK));
  EXPECT_TRUE(dialog->get_widget_for_response(Gtk::RESPONSE_CANCEL));
  EXPECT_EQ(base->get_action(), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
  // A toplevel obtained from get_widget is owned by the caller, so the dialog is deleted here.
  delete dialog;
}

// The stream extraction throws on malformed JSON, so a broken file fails before any key is
// checked.
TEST(ResourcesGuiTest, DefaultConfigurationHasEveryKey) {
  std::ifstream in(kRoot + "/data/default_config.json");
  Json::Value config;
  in >> config;
  EXPECT_TRUE(config["base_path"].isString());
  EXPECT_EQ(config["base_path"].asString(), "");
  EXPECT_EQ(config["active_document"].asString(), "");
  EXPECT_TRUE(config["use_headerbar"].isBool());
  EXPECT_TRUE(config["use_highlight_proxy"].isBool());
  // New configurations draw with the medium pressure curve.
  EXPECT_EQ(config["pressure_curve"].asString(), "medium");
  // colors must hold at least six entries, each with numeric r, g and b between 0 and 1.
  const Json::Value& colors = config["colors"];
  ASSERT_GE(colors.size(), 6u);
  for (const auto& color : colors)
    for (const char* c : {"r", "g", "b"}) {
      EXPECT_TRUE(color[c].isNumeric());
      EXPECT_GE(color[c].asDouble(), 0.0);
      EXPECT_LE(color[c].asDouble(), 1.0);
    }
  // The first colour must be dark. For example, 0.2 for each component sums to 0.6 and passes,
  // while a mid grey of 0.4 each sums to 1.2 and fails.
  EXPECT_LT(colors[0]["r"].asDouble() + colors[0]["g"].asDouble() + colors[0]["b"].asDouble(), 1.0);
}

namespace {

// The pre-encoded symbolic icons, which the toolkit prefers to the SVGs,
// are what scripts/encode-icons makes of the SVGs now: an SVG changed
// without them would not show.
TEST(ResourcesGuiTest, EncodedIconsMatchTheirSvgs) {
  // The test is skipped, not failed, where the encoder tool is not installed.
  if (!Glib::find_program_in_path("gtk-encode-symbolic-svg").size()) GTEST_SKIP() << "no gtk-encode-symbolic-svg";
  TempDir out;
  Glib::Dir icons(kRoot + "/data/icons");
  int compared = 0;
  for (const std::string& name : icons) {
    // Only names ending in -symbolic.svg are kept. Requiring at least 14 characters leaves one
    // character before the 13-character suffix, so compare never starts before the name.
    if (name.size() < 14 || name.compare(name.size() - 13, 13, "-symbolic.svg") != 0) continue;
    // Both paths are single-quoted for the shell, and 32x32 is the size handed to the encoder.
    std::string command = "gtk-encode-symbolic-svg -o '" + out.path() + "' '" + kRoot + "/data/icons/" + name + "' 32x32";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    // The encoder's output name drops ".svg" and adds ".symbolic.png", so pen-symbolic.svg becomes
    // pen-symbolic.symbolic.png.
    std::string png = name.substr(0, name.size() - 4) + ".symbolic.png";
    EXPECT_EQ(ReadFileText(out / png), ReadFileText(kRoot + "/data/icons/" + png)) << png << " is stale: run scripts/encode-icons";
    ++compared;
  }
  // At least five icons must have been compared, so a wrong folder or a changed suffix cannot pass
  // with nothing checked.
  EXPECT_GE(compared, 5);
}

}  // namespace
