/*
 * Builds the widgets that stand in for hidden checkbox and image regions of a note, and keeps
 * checkboxes in step with their text. WidgetFactories maps a region's context class to a create
 * function and an optional refresh function. A checkbox holds a mark at its anchor: toggling the
 * button writes 'x' or ' ' into the text, and RefreshCheckbox sets the button from the text. An
 * image resolves its url against the note's directory and loads it narrowed to the view's width,
 * recording its natural width so it can be fitted again later.
 */
#include "editor/widget_factory.h"

#include <gtksourceviewmm.h>

#include <cstdio>

#include "editor/notebook.h"
#include "editor/widget_placement.h"
#include "document/percent_decode.h"

namespace {

const char kNaturalWidth[] = "quillon-natural-width";

// Starts at the anchor and allows an optional '[', so "[x]" and "[X]" after the anchor both count
// as ticked.
bool Ticked(Gtk::TextIter i) {
  i.forward_char();  // the anchor
  if (i.get_char() == '[') i.forward_char();
  return i.get_char() == 'x' || i.get_char() == 'X';
}

// Writes the button's state into the text between the brackets.
void Toggle(CNotebook& editor, Gtk::CheckButton& button, const Glib::RefPtr<Gtk::TextMark>& mark) {
  if (mark->get_deleted()) return;
  auto buffer = editor.SourceBuffer();
  Gtk::TextIter at = buffer->get_iter_at_mark(mark);
  // The mark sits on the anchor, so two steps pass the anchor and '[' to the box character; if
  // that runs off the buffer there is nothing to write.
  if (!at.forward_chars(2)) return;
  bool active = button.get_active();
  if (!editor.get_editable()) {
    // A read-only note keeps its text: the button goes back to it.
    if (active != Ticked(buffer->get_iter_at_mark(mark))) button.set_active(!active);
    return;
  }
  gunichar now = at.get_char();
  // The text says so already: the button is following it.
  if (active ? (now == 'x' || now == 'X') : now == ' ') return;
  buffer->begin_user_action();
  // The insert returns the position after the new character, which is the old one; erasing it
  // leaves one box character, all within a single undo step.
  at = buffer->insert(at, active ? "x" : " ");
  Gtk::TextIter next = at;
  next.forward_char();
  buffer->erase(at, next);
  buffer->end_user_action();
}

// The task's text after the box, which a screen reader says for the button.
Glib::ustring TaskText(Gtk::TextIter i) {
  i.forward_char();  // the anchor
  if (i.get_char() == '[') i.forward_char();
  i.forward_char();
  // For "[x] Buy milk" after the anchor, this passes the anchor, '[', 'x' and ']', and the trim
  // below leaves "Buy milk".
  if (i.get_char() == ']') i.forward_char();
  Gtk::TextIter end = i;
  if (!end.ends_line()) end.forward_to_line_end();
  // Anchors (drawings, images) are left out.
  std::string text = i.get_text(end);
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void NameButton(Gtk::CheckButton& button, const Gtk::TextIter& start) {
  const Glib::ustring name = TaskText(start);
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(button.gobj()));
  // The name is set only when it differs from the current one; a missing name compares as empty.
  if (name != Glib::ustring(atk_object_get_name(accessible) ? atk_object_get_name(accessible) : ""))
    atk_object_set_name(accessible, name.c_str());
}

// `start` must be at a child anchor: its anchor is used without a check.
void RefreshCheckbox(CNotebook&, const Gtk::TextIter& start) {
  bool ticked = Ticked(start);
  Gtk::TextIter at = start;
  for (Gtk::Widget* widget : at.get_child_anchor()->get_widgets())
    if (auto* button = dynamic_cast<Gtk::CheckButton*>(widget)) {
      if (button->get_active() != ticked) button->set_active(ticked);
      NameButton(*button, start);
    }
}

// Runs when the button's data is dropped; the lambda's copy keeps the mark alive until the idle
// call deletes it from its buffer.
void DeleteMarkLater(gpointer data) {
  auto* mark = static_cast<Glib::RefPtr<Gtk::TextMark>*>(data);
  Glib::signal_idle().connect_once([held = *mark]() {
    if (!held->get_deleted()) held->get_buffer()->delete_mark(held);
  });
  delete mark;
}

void Load(Gtk::Image& image, const std::string& path, int maxWidth) {
  try {
    auto animation = Gdk::PixbufAnimation::create_from_file(path);
    if (!animation) throw Glib::FileError(Glib::FileError::FAILED, path);
    // Animations keep no natural width, so refitting passes them by.
    if (!animation->is_static_image()) {
      image.set(animation);
      return;
    }
    auto pixbuf = animation->get_static_image();
    // Kept so that the image can be fitted again when the view narrows.
    g_object_set_data(G_OBJECT(image.gobj()), kNaturalWidth, GINT_TO_POINTER(pixbuf->get_width()));
    if (maxWidth > 0 && pixbuf->get_width() > maxWidth) {
      // A 1200×800 image with a limit of 600 becomes 600×400; the max keeps a very wide, thin
      // image at least one pixel tall.
      int height = std::max(1, int(double(pixbuf->get_height()) * maxWidth / pixbuf->get_width() + 0.5));
      pixbuf = pixbuf->scale_simple(maxWidth, height, Gdk::INTERP_BILINEAR);
    }
    image.set(pixbuf);
  } catch (const Glib::Error&) {
    image.set_from_icon_name("image-missing", Gtk::ICON_SIZE_BUTTON);
  }
}

}  // namespace

// Gives 0 for a widget with no width stored.
int ImageNaturalWidth(Gtk::Widget* widget) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget->gobj()), kNaturalWidth));
}

const std::unordered_map<std::string, WidgetFactory>& WidgetFactories() {
  static const std::unordered_map<std::string, WidgetFactory> table = [] {
    std::unordered_map<std::string, WidgetFactory> made;
    made.max_load_factor(1.0);
    // Only checkboxes follow their text after creation; images have no refresh.
    made["checkbox"] = {MakeCheckbox, RefreshCheckbox};
    made["image"] = {MakeImage, nullptr};
    return made;
  }();
  return table;
}

Gtk::Widget* MakeCheckbox(CNotebook& editor, const Gtk::TextIter& start, const Gtk::TextIter&) {
  auto buffer = editor.SourceBuffer();
  // With left gravity, text typed at the anchor goes after the mark, so the mark stays on the
  // anchor.
  Glib::RefPtr<Gtk::TextMark> mark = buffer->create_mark(start, true);
  Gtk::TextIter next = start;
  next.forward_char();
  // The tag lowers the anchor by 2048 Pango units, twice the rise of key 1.
  buffer->apply_tag(editor.Widgets().RiseTag(2), start, next);

  auto* button = new Gtk::CheckButton();
  button->set_active(Ticked(start));
  button->set_can_focus(false);
  NameButton(*button, start);
  // Greyed out, and deaf to clicks, while the note may not change.
  g_object_bind_property(editor.gobj(), "editable", button->gobj(), "sensitive", G_BINDING_SYNC_CREATE);
  // The handlers hold `editor` by reference, so the editor must outlive the button.
  button->property_active().signal_changed().connect([&editor, button, mark]() { Toggle(editor, *button, mark); });
  button->signal_enter_notify_event().connect(
      [&editor](GdkEventCrossing*) {
        editor.SetTextCursor(editor.DefaultCursor());
        return false;
      },
      true);
  button->signal_leave_notify_event().connect(
      [&editor](GdkEventCrossing*) {
        editor.PenState().cursor_refresh = true;
        return false;
      },
      true);
  // The mark goes with the button; a button that is only unmapped (its
  // window hidden) keeps it, so ticking after the window shows again works.
  g_object_set_data_full(G_OBJECT(button->gobj()), "quillon-mark", new Glib::RefPtr<Gtk::TextMark>(mark),
                         DeleteMarkLater);
  return button;
}

Gtk::Widget* MakeImage(CNotebook& editor, const Gtk::TextIter& start, const Gtk::TextIter& end) {
  auto buffer = editor.SourceBuffer();
  auto* image = new Gtk::Image();
  Gtk::TextIter from = start;
  // A region with no url before its end gets a placeholder icon.
  if (!buffer->iter_forward_to_context_class_toggle(from, "url") || !(from < end)) {
    image->set_from_icon_name("action-unavailable", Gtk::ICON_SIZE_BUTTON);
    return image;
  }
  Gtk::TextIter to = from;
  buffer->iter_forward_to_context_class_toggle(to, "url");
  std::string path = PercentDecode(buffer->get_text(from, to, true));
  std::printf("'%s'\n", path.c_str());
  std::fflush(stdout);

  std::string directory = editor.DocumentDirectory();
  if (directory.empty()) directory = Glib::get_current_dir();
  // A relative path resolves against the note's directory, or against the working directory when
  // the note has none; a path with no local file gets the missing-image icon.
  GFile* file = g_file_new_for_commandline_arg_and_cwd(path.c_str(), directory.c_str());
  gchar* local = g_file_get_path(file);
  g_object_unref(file);
  if (local)
    Load(*image, local, editor.Widgets().ImageWidthLimit());
  else
    image->set_from_icon_name("image-missing", Gtk::ICON_SIZE_BUTTON);
  g_free(local);
  return image;
}
