/*
 * CNotebook is a source view that owns the note document built on its own buffer and wires the
 * document, code-block languages, tags, pen actions and drawings into the view. The constructor
 * makes the document and the listing languages, but Initialise must run next: it assigns
 * source_buffer, which the tag, signal and language code all use. text_generation rises each time
 * the document reports its text replaced, so callbacks queued earlier can tell they are stale. The
 * destructor clears the view's "cppobj" data and drops its buffer connections, because the view
 * and buffer live on after the members.
 */
#include "editor/notebook.h"

#include "document/note_document.h"
#include "drawing/bound_drawing.h"
#include "drawing/ink_shade.h"
#include "drawing/pen_editor.h"
#include "drawing/pen_input.h"
#include "editor/markup_pass.h"
#include "editor/view_class_patch.h"
#include "editor/widget_placement.h"

CNotebook::CNotebook()
    : document(std::make_unique<CNoteDocument>(Glib::RefPtr<Gsv::Buffer>::cast_dynamic(get_buffer()))) {
  // Read-only notes make the view non-editable, which pastes and file drops check before they
  // insert anything.
  document->signal_read_only().connect([this](bool readOnly) { set_editable(!readOnly); });
  listing = std::make_unique<CListingLanguages>(document->Buffer(), [this]() {
    // This callback reads source_buffer, which holds a value only after Initialise has run.
    source_buffer->set_language(LanguageManager()->get_language(full_rendering ? "markdown" : "markdown-basic"));
  });
}

CNotebook::~CNotebook() {
  // Callbacks still queued for the view (a paste) find no editor.
  g_object_set_data(G_OBJECT(gobj()), "cppobj", nullptr);
  // The view holds the buffer a while after the members are gone.
  first_text.disconnect();
  for (sigc::connection& link : buffer_links) link.disconnect();
}

void CNotebook::Initialise(const std::string& resourcePath, bool useHighlightProxy, bool languageNow) {
  source_buffer = document->Buffer();

  // Both resource folders are searched for schemes, and dark_style picks the variant.
  schemes = Gsv::StyleSchemeManager::create();
  schemes->set_search_path({resourcePath + "/sourceview/", resourcePath + "/data/styles/"});
  source_buffer->set_style_scheme(schemes->get_scheme(dark_style ? "quillon-dark" : "quillon"));

  // Code blocks start plain; the languages that the note's fences name
  // come in once it is loaded.
  listing->Initialise(resourcePath, useHighlightProxy);
  if (languageNow) {
    source_buffer->set_language(LanguageManager()->get_language("markdown"));
  } else {
    // Before the text goes in, so that it is highlighted as it comes; the
    // languages its fences name are in the first language compiled.
    first_text = source_buffer->signal_insert().connect(
        [this](const Gtk::TextIter&, const Glib::ustring& text, int) {
          // Disconnecting first makes this run for the first insertion only, so it never repeats
          // after the note is loaded.
          first_text.disconnect();
          CoverFenceLanguages(text);
          // A language set meanwhile, for example by EnableFullRendering, is kept.
          if (!source_buffer->get_language())
            source_buffer->set_language(LanguageManager()->get_language(full_rendering ? "markdown" : "markdown-basic"));
        },
        false);
  }

  CNoteDocument::SViewHooks hooks;
  // An anchor with no visible content gets both the anchor tag and the hidden tag, so it takes up
  // no space in the text.
  hooks.bare_anchor = [this](const Gtk::TextIter& start, const Gtk::TextIter& end) {
    source_buffer->apply_tag(anchor_tag, start, end);
    source_buffer->apply_tag(hidden_tag, start, end);
  };
  // A paste stores this number when it is asked for and gives up if the number differs when the
  // clipboard answers.
  hooks.replaced = [this]() { ++text_generation; };
  document->Initialise(hooks);
  // Each drawing the document anchors is shown by a widget of its own.
  document->signal_drawing_anchored().connect(
      [this](GtkTextChildAnchor* anchor, const std::shared_ptr<CDrawingModel>& model) {
        // Gtk::manage hands the widget to the view, which frees it along with the anchor.
        auto* drawing = Gtk::manage(new CBoundDrawing(get_window(Gtk::TEXT_WINDOW_TEXT), model));
        add_child_at_anchor(*drawing, Glib::wrap(anchor, true));
        drawing->show();
      });

  add_child_in_window(overlay, Gtk::TEXT_WINDOW_WIDGET, 0, 0);

  actions = Gio::SimpleActionGroup::create();
  // kind 0 sets the device mode for the last device used, with value 0 to 3 meaning text, draw,
  // erase and select; kind 1 sets the stroke width, so "stroke2" gives a width of 2.0.
  struct {
    const char* name;
    int kind, value;
  } table[] = {{"cmode-text", 0, 0}, {"cmode-draw", 0, 1}, {"cmode-erase", 0, 2}, {"cmode-select", 0, 3},
               {"stroke1", 1, 1},    {"stroke2", 1, 2},    {"stroke3", 1, 3}};
  for (const auto& entry : table) {
    std::string name = entry.name;
    int kind = entry.kind, value = entry.value;
    // Each action captures its own copies of the fields, not the loop entry.
    actions->add_action(name, [this, name, kind, value]() { OnAction(name, kind, value); });
  }

  ConnectPen();
  ConnectSignals();
  CViewClassPatch::Install(*this);

  pen_operation = 0;
  cursor_refresh = false;
  auto display = Gdk::Display::get_default();
  default_cursor = Gdk::Cursor::create(display, "default");
  pointer_cursor = Gdk::Cursor::create(display, "pointer");

  CreateTags();
  widgets = std::make_unique<CWidgetPlacement>(*this);
  markup = std::make_unique<CMarkupPass>(*this, SMarkupTags{spacing_tag, quote_tag, background_ink_tag,
                                                            label_background_tag, hidden_tag, monospace_tag,
                                                            anchor_tag, proximity_tag});
  widgets->Watch();
  set_wrap_mode(Gtk::WRAP_WORD_CHAR);
}

void CNotebook::OnAction(const std::string&, int kind, int value) {
  if (kind == 0) {
    device_modes.Set(last_device, value);
    cursor_refresh = true;
    // Another tool lets go of the selection.
    if (value != 3) pen_input->ClearSelection();
  } else if (kind == 1) {
    stroke_width = float(value);
    pen_input->SetSelectionWidth(stroke_width);
  }
}

void CNotebook::SetDarkStyle(bool dark) {
  dark_style = dark;
  SetInkOnDark(*this, dark);
  // Before Initialise there are no schemes and no buffer, so only the flag and the ink change.
  if (schemes && source_buffer) source_buffer->set_style_scheme(schemes->get_scheme(dark ? "quillon-dark" : "quillon"));
  // The drawings paint their pictures again for the new background.
  queue_draw();
}

void CNotebook::on_style_updated() {
  Gsv::View::on_style_updated();
  // quote_tag is set only by CreateTags, so style updates that arrive before Initialise are
  // skipped.
  if (quote_tag) RestyleTags();
}

void CNotebook::RestyleTags() {
  auto context = get_style_context();
  Gdk::RGBA text = context->get_color(Gtk::STATE_FLAG_NORMAL);
  // Quotes use the text colour at 75% opacity. Label backgrounds and background ink take the
  // view's background colour.
  text.set_alpha(0.75);
  GdkRGBA background;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(context->gobj(), GTK_STATE_FLAG_NORMAL, &background);
  G_GNUC_END_IGNORE_DEPRECATIONS
  Gdk::RGBA backgroundColor(&background, true);
  quote_tag->property_foreground_rgba() = text;
  label_background_tag->property_background_rgba() = backgroundColor;
  background_ink_tag->property_foreground_rgba() = backgroundColor;
}

void CNotebook::CreateTags() {
  auto tags = source_buffer->get_tag_table();
  // Named, so that what they look like can be read by name.
  auto make = [&tags](const char* name = nullptr) {
    auto tag = name ? Gtk::TextTag::create(name) : Gtk::TextTag::create();
    tags->add(tag);
    return tag;
  };
  spacing_tag = make();
  spacing_tag->property_pixels_below_lines() = 8;
  spacing_tag->property_pixels_above_lines() = 8;
  quote_tag = make("quillon-quote");
  quote_tag->property_left_margin() = 16;
  // A left margin of 16 and an indent of -16 start the first line at 0 and wrapped lines at 16.
  // Accumulative margins add up for nested quotes.
  quote_tag->property_indent() = -16;
  quote_tag->property_accumulative_margin() = true;
  label_background_tag = make("quillon-label-background");
  background_ink_tag = make("quillon-background-ink");
  // RestyleTags touches only the three tags made above, so it can run before the rest exist.
  RestyleTags();
  hidden_tag = make();
  hidden_tag->property_invisible() = true;
  monospace_tag = make();
  monospace_tag->property_family() = "monospace";
  monospace_tag->property_scale() = 0.8;
  anchor_tag = make();
  proximity_tag = make();
}

void CNotebook::ConnectSignals() {
  signal_size_allocate().connect(sigc::mem_fun(*this, &CNotebook::OnSizeAllocate), true);
  overlay.signal_draw().connect(sigc::mem_fun(*this, &CNotebook::OnOverlayDraw), true);
  // Pointer handlers connect before the default handlers so the pen gets events before the view
  // does.
  signal_button_press_event().connect(sigc::mem_fun(*this, &CNotebook::OnButtonPress), false);
  signal_button_release_event().connect(sigc::mem_fun(*this, &CNotebook::OnButtonRelease), false);
  signal_motion_notify_event().connect(sigc::mem_fun(*this, &CNotebook::OnMotion), false);
  buffer_links = {
      source_buffer->signal_insert().connect(sigc::mem_fun(*this, &CNotebook::OnInsertText), true),
      source_buffer->signal_insert().connect(
          [this](const Gtk::TextIter& end, const Glib::ustring& text, int bytes) {
            // These insert handlers run after the default one, so end is already past the new
            // text. Moving back by its character count, not its byte count, finds the start: "hé"
            // is 3 bytes but 2 characters.
            Gtk::TextIter start = end;
            start.backward_chars(int(g_utf8_strlen(text.data(), bytes)));
            // The last argument is true when the inserted text contains no newline.
            listing->NoteFences(start, end, text.raw().find('\n') == std::string::npos);
          },
          true),
      source_buffer->signal_erase().connect(
          [this](const Gtk::TextIter& start, const Gtk::TextIter& end) { listing->NoteFences(start, end, true); },
          true),
      source_buffer->signal_changed().connect([this]() { document->NoteChange(g_get_monotonic_time()); }, true)};
}

void CNotebook::SetDocumentDirectory(const std::string& directory) { document->SetDirectory(directory); }

const std::string& CNotebook::DocumentDirectory() const { return document->Directory(); }

void CNotebook::SetTextCursor(const Glib::RefPtr<Gdk::Cursor>& cursor) {
  // The text window exists only once the view is realised.
  if (auto window = get_window(Gtk::TEXT_WINDOW_TEXT)) window->set_cursor(cursor);
}

void CNotebook::EnableFullRendering() {
  full_rendering = true;
  source_buffer->set_language(LanguageManager()->get_language("markdown"));
}

void CNotebook::DisableFullRendering() {
  full_rendering = false;
  source_buffer->set_language(LanguageManager()->get_language("markdown-basic"));
  Gtk::TextIter start = source_buffer->begin(), end = source_buffer->end();
  // Leaving full rendering removes markup over the whole buffer.
  markup->Prune(start, end);
}
