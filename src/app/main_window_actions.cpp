#include <sys/stat.h>

#include <cstdio>

#include <glib/gi18n.h>

#include "app/main_window.h"
#include "document/note_link.h"
#include "drawing/pen_input.h"
#include "editor/document_format.h"

void CMainWindow::OnAction(const std::string& name, int kind, int value) {
  std::printf("%s\n", name.c_str());
  std::fflush(stdout);
  switch (kind) {
    case 0: {
      float r, g, b;
      ReadColor(value, r, g, b);
      auto& color = notebook.active_stroke.color;
      color[0] = r;
      color[1] = g;
      color[2] = b;
      color[3] = 1.0f;
      // Selected ink takes the colour too.
      notebook.Pen().RecolourSelection(color);
      break;
    }
    case 1:
      navigation.NextNote();
      break;
    case 2:
      navigation.PreviousNote();
      break;
    case 3:
      // Right after a search opened the note, its words.
      search_entry.set_text(finder ? finder->TakeFindText() : std::string());
      search_bar.set_search_mode(true);
      search_entry.grab_focus();
      break;
    case 4:
      sidebar.set_visible(!hide_sidebar_item.get_active());
      break;
    case 5:
      if (full_rendering_item.get_active())
        notebook.EnableFullRendering();
      else
        notebook.DisableFullRendering();
      break;
    default:
      break;
  }
}

void CMainWindow::OnLinkActivated(const Glib::ustring& target) {
  std::string text = target;
  std::string scheme = note_link::Scheme(text);
  std::printf("clicked link '%s'; scheme is '%s'\n", text.c_str(), scheme.c_str());
  std::fflush(stdout);
  finder->FollowLink(text);
}

// False when the switch was refused: the open note could not be saved.
bool CMainWindow::OpenNote(const std::string& notePath) { return OpenDocument(notePath); }

bool CMainWindow::SaveOpenNote() { return saver->SaveForSwitch(false); }

bool CMainWindow::OnDelete(GdkEventAny*) {
  // Keys typed while the note was on its way belong to it.
  if (!open_note_path.empty()) ReleaseEarlyKeys();
  SaveConfig();
  // Saves what is left, asking before changes that cannot be saved are
  // lost; a cancel keeps the window, with the note.
  return !saver->Close();
}

void CMainWindow::EndSession() {
  if (saver->Ended()) return;
  if (!open_note_path.empty()) ReleaseEarlyKeys();
  SaveConfig();
  saver->EndSession();
}

void CMainWindow::ApplyPressureCurve() {
  const std::string* stored = nullptr;
  std::string name;
  if (config.isMember("pressure_curve")) {
    if (config["pressure_curve"].isString()) name = config["pressure_curve"].asString();
    stored = &name;
  }
  notebook.pressure_curve = pen_rules::PressureCurveNamed(stored);
}

void CMainWindow::OpenPreferences() {
  auto builder = Gtk::Builder::create_from_file(resource_path + "/data/preferences.glade");
  Gtk::Dialog* dialog = nullptr;
  Gtk::FileChooserButton* basePath = nullptr;
  Gtk::CheckButton* headerBar = nullptr;
  Gtk::CheckButton* highlightProxy = nullptr;
  Gtk::ComboBoxText* style = nullptr;
  Gtk::ComboBoxText* pressure = nullptr;
  builder->get_widget("preferences", dialog);
  builder->get_widget("pressure_curve", pressure);
  builder->get_widget("base_path", basePath);
  builder->get_widget("use_headerbar", headerBar);
  builder->get_widget("use_highlight_proxy", highlightProxy);
  builder->get_widget("style", style);
  if (!dialog || !basePath || !headerBar || !highlightProxy || !style || !pressure) return;

  // The style shows at once, while the dialog is open; a cancel takes it back.
  const style_choice::EStyle shownStyle = style_preference;
  style->set_active_id(style_choice::ConfigValue(shownStyle));
  style->signal_changed().connect(
      [this, style]() { SetStyle(style_choice::FromConfig(style->get_active_id())); });

  basePath->set_current_folder(config["base_path"].asString());
  headerBar->set_active(config["use_headerbar"].asBool());
  highlightProxy->set_active(config["use_highlight_proxy"].asBool());
  // Without the key none is chosen, and pressure keeps its old meaning
  // until the user picks a curve.
  if (config.isMember("pressure_curve")) pressure->set_active_id(config["pressure_curve"].asString());
  // Over the window, as the desktop expects of a dialog.
  dialog->set_transient_for(*this);
  if (dialog->run() == Gtk::RESPONSE_OK) {
    // A folder chosen in the chooser is its selection; its current folder
    // is then the one the folder lies in.
    std::string folder = basePath->get_filename();
    if (folder.empty()) folder = basePath->get_current_folder();
    config["base_path"] = folder;
    config["use_highlight_proxy"] = highlightProxy->get_active();
    config["use_headerbar"] = headerBar->get_active();
    config["style"] = style_choice::ConfigValue(style_preference);
    if (!pressure->get_active_id().empty()) config["pressure_curve"] = pressure->get_active_id().raw();
    SaveConfig();
    // The pen takes a new curve at once; the rest waits for the next start.
    ApplyPressureCurve();
  } else if (style_preference != shownStyle) {
    SetStyle(shownStyle);
  }
  dialog->hide();
  delete dialog;
}

void CMainWindow::ExportCurrent() {
  if (open_note_path.empty()) return;
  Gtk::FileChooserDialog dialog(*this, _("Export current note"), Gtk::FILE_CHOOSER_ACTION_SAVE);
  dialog.add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(_("_Export"), Gtk::RESPONSE_OK);
  // Enter in the name field exports.
  dialog.set_default_response(Gtk::RESPONSE_OK);
  auto markdown = Gtk::FileFilter::create();
  markdown->set_name(_("Portable markdown"));
  markdown->add_mime_type("text/plain");
  markdown->add_mime_type("text/markdown");
  auto pdf = Gtk::FileFilter::create();
  pdf->set_name(_("Pandoc to PDF (requires pandoc)"));
  pdf->add_mime_type("application/pdf");
  dialog.add_filter(markdown);
  dialog.add_filter(pdf);
  dialog.set_filter(markdown);
  // The note's name without its extension: the filter then gives one.
  std::string name = Glib::path_get_basename(open_note_path);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0) name.resize(name.size() - 3);
  dialog.set_current_name(name);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string chosen = dialog.get_filename();
  bool pdfFilter = dialog.get_filter() == pdf;
  dialog.hide();
  if (chosen.empty()) return;
  // Asked here rather than by the chooser: the extension may be added
  // after it closes.
  std::string file = ExportTarget(chosen, pdfFilter).file;
  if (g_file_test(file.c_str(), G_FILE_TEST_EXISTS) && !ConfirmReplace(file)) return;
  ExportTo(chosen, pdfFilter);
}

bool CMainWindow::ConfirmReplace(const std::string& file) {
  Gtk::MessageDialog ask(*this,
                         Glib::ustring::compose(_("A file named \u201c%1\u201d already exists. Do you want to replace it?"),
                                                Glib::filename_display_basename(file)),
                         false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  ask.set_secondary_text(_("Replacing it will overwrite its contents."));
  ask.add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
  ask.add_button(_("_Replace"), Gtk::RESPONSE_ACCEPT)->get_style_context()->add_class("destructive-action");
  ask.set_default_response(Gtk::RESPONSE_CANCEL);
  return ask.run() == Gtk::RESPONSE_ACCEPT;
}

void CMainWindow::ExportTo(const std::string& chosen, bool pdfFilter) {
  SExportTarget target = ExportTarget(chosen, pdfFilter);
  // The portable form over the note itself would turn its drawings into
  // pictures for good.
  struct stat exported, note;
  if (stat(target.file.c_str(), &exported) == 0 && stat(NoteFile(open_note_path).c_str(), &note) == 0 &&
      exported.st_dev == note.st_dev && exported.st_ino == note.st_ino) {
    note_export.Refuse(Glib::ustring::compose(_("Not exported: %1 is the open note itself."), target.file));
    return;
  }
  std::string text = SerializeNote(source_buffer, source_buffer->begin(), source_buffer->end(), true);
  if (target.pdf) export_item.set_sensitive(false);
  note_export.Export(text, target, notebook.DocumentDirectory());
}
