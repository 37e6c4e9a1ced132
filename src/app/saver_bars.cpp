// What the note saver reports, shown: save failures, conflict copies and
// read-only notes in bars over the editor, and the question before a close
// loses changes.
#include "app/saver_bars.h"

#include <glib/gi18n.h>

namespace {

// Response ids are compared per bar, so kTryAgain and kOpenCopy can both be 1; the header's 3 and
// 4 keep the conflict choices apart from kOpenCopy.
enum { kTryAgain = 1, kDiscard = 2, kOpenCopy = 1 };

// The labels take markup, so the path is escaped: "a&b.md" becomes “a&amp;b.md”.
Glib::ustring Quoted(const std::string& notePath) { return "\u201c" + Glib::Markup::escape_text(notePath) + "\u201d"; }

}  // namespace

// Builds the save error and conflict bars, packs all three bars into column and connects the
// saver's signals; the handlers and confirm_close capture this.
CSaverBars::CSaverBars(Gtk::Window& parentWindow, CNoteSaver& noteSaver, Gtk::Box& column, SHooks windowHooks)
    : parent(parentWindow), saver(noteSaver), hooks(std::move(windowHooks)) {
  save_error_bar.set_message_type(Gtk::MESSAGE_ERROR);
  save_error_bar.add_button(_("_Try Again"), kTryAgain);
  save_error_bar.add_button(_("_Discard Changes"), kDiscard);
  save_error_bar.signal_response().connect(sigc::mem_fun(*this, &CSaverBars::OnSaveErrorResponse));
  conflict_bar.set_message_type(Gtk::MESSAGE_WARNING);
  conflict_bar.add_button(_("_Open Conflict Copy"), kOpenCopy);
  conflict_bar.set_show_close_button(true);
  // Runs after the Open Conflict Copy and close buttons exist, because it reorders them.
  AddConflictChoices();
  conflict_bar.signal_response().connect(sigc::mem_fun(*this, &CSaverBars::OnConflictResponse));
  for (auto* label : {&save_error_label, &conflict_label}) {
    label->set_line_wrap(true);
    label->set_xalign(0);
  }
  // The content area is handed out as a plain widget; the cast reaches its container so the label
  // can be added.
  dynamic_cast<Gtk::Container*>(save_error_bar.get_content_area())->add(save_error_label);
  dynamic_cast<Gtk::Container*>(conflict_bar.get_content_area())->add(conflict_label);
  for (auto* bar : {&save_error_bar, &conflict_bar}) {
    bar->show_all_children();
    bar->set_no_show_all(true);  // shown only when there is something to say
    column.pack_start(*bar, false, false);
  }
  saver.signal_save_error().connect([this](const std::string& cause, bool refused) {
    // An empty cause means the saver no longer has a failure to report, so the bar goes away.
    if (cause.empty())
      save_error_bar.hide();
    else
      ShowSaveError(cause, refused);
  });
  saver.signal_conflict().connect(sigc::mem_fun(*this, &CSaverBars::ShowConflict));
  saver.signal_copy_saved().connect([this](const std::string& copy) { hooks.copy_made(copy); });
  // The saver's question before a close is this object's dialog; it returns true only when the
  // user picks Close Without Saving.
  saver.confirm_close = [this](const std::string& cause) { return ConfirmCloseWithoutSaving(cause); };
  BuildReadOnlyBar(column);
}

// A note the editor cannot write back exactly is shown read-only: nothing
// in the window changes it, and a bar says why.
void CSaverBars::BuildReadOnlyBar(Gtk::Box& column) {
  read_only_bar.set_message_type(Gtk::MESSAGE_INFO);
  read_only_label.set_line_wrap(true);
  read_only_label.set_xalign(0);
  read_only_label.set_text(_("This note is not UTF-8 text; Quillon shows it read-only so that nothing in it is lost."));
  dynamic_cast<Gtk::Container*>(read_only_bar.get_content_area())->add(read_only_label);
  read_only_bar.show_all_children();
  read_only_bar.set_no_show_all(true);
  column.pack_start(read_only_bar, false, false);
  // Every reason other than kWritable shows the bar; kWritable hides it again.
  saver.signal_read_only().connect(
      [this](CNoteSaver::EReadOnly reason) { read_only_bar.set_visible(reason != CNoteSaver::EReadOnly::kWritable); });
}

// The cause is escaped before it joins the markup; refused chooses between waiting for the user
// and a retry the saver makes by itself.
void CSaverBars::ShowSaveError(const std::string& cause, bool refused) {
  Glib::ustring text = Glib::ustring::compose(_("<b>%1 could not be saved.</b>"), Quoted(hooks.open_note())) + "\n" +
                       Glib::Markup::escape_text(cause) + ".\n";
  text += refused ? _("It stays open so that your changes are not lost. Try again, or discard the changes.")
                  : _("Your changes are kept in the editor; saving is tried again.");
  save_error_label.set_markup(text);
  save_error_bar.show();
}

void CSaverBars::OnSaveErrorResponse(int response) {
  if (response == kTryAgain) {
    hooks.save();
    return;
  }
  // Any other response leaves the bar as it is.
  if (response == kDiscard) saver.Discard();
}

void CSaverBars::OnConflictResponse(int response) {
  // Keep mine and Take theirs go to the saver without hiding the bar here.
  if (response == kKeepMineResponse) return saver.KeepMine();
  if (response == kTakeTheirsResponse) return saver.TakeTheirs();
  // Closed: the choice waits for the next change from elsewhere.
  conflict_bar.hide();
  // With an empty copy path the close ends here, the bar already hidden.
  if (response != kOpenCopy || saver.ConflictCopyPath().empty()) return;
  const std::string copy = saver.ConflictCopyPath();
  // When the copy cannot be opened, the bar stays hidden as the close left it.
  if (!hooks.open_copy(copy)) return;
  conflict_bar.hide();  // the copy is what the window shows now
}

// Cancel is the default response, so pressing Enter keeps the window open; true only for Close
// Without Saving.
bool CSaverBars::ConfirmCloseWithoutSaving(const std::string& cause) {
  Gtk::MessageDialog dialog(parent, _("Close without saving?"), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true);
  dialog.set_secondary_text(Glib::ustring::compose(_("%1 could not be saved: %2.\nIf you close now, the changes since "
                                                    "it was last saved are lost."),
                                                  Quoted(hooks.open_note()), Glib::Markup::escape_text(cause)),
                            true);
  dialog.add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
  Gtk::Button* close = dialog.add_button(_("Close _Without Saving"), Gtk::RESPONSE_CLOSE);
  close->get_style_context()->add_class("destructive-action");
  dialog.set_default_response(Gtk::RESPONSE_CANCEL);
  const int response = dialog.run();
  return response == Gtk::RESPONSE_CLOSE;
}
