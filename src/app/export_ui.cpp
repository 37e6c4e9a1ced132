#include "app/export_ui.h"

#include <glib/gi18n.h>
#include <sys/stat.h>

#include "app/note_export.h"
#include "document/document_format.h"
#include "editor/notebook.h"

CExportUi::CExportUi(Gtk::Window& parent, CNoteExport& exporter, CNotebook& notebook,
                     std::function<std::string()> noteFile)
    : parent(parent), exporter(exporter), notebook(notebook), note_file(std::move(noteFile)), item(_("Export current")) {
  item.signal_activate().connect(sigc::mem_fun(*this, &CExportUi::Ask));
  // One PDF run at a time.
  exporter.signal_finished().connect([this]() { item.set_sensitive(true); });
}

void CExportUi::Ask() {
  const std::string file = note_file();
  if (file.empty()) return;
  Gtk::FileChooserDialog dialog(parent, _("Export current note"), Gtk::FILE_CHOOSER_ACTION_SAVE);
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
  std::string name = Glib::path_get_basename(file);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0) name.resize(name.size() - 3);
  dialog.set_current_name(name);
  if (dialog.run() != Gtk::RESPONSE_OK) return;
  std::string chosen = dialog.get_filename();
  bool pdfFilter = dialog.get_filter() == pdf;
  dialog.hide();
  if (chosen.empty()) return;
  // Asked here rather than by the chooser: the extension may be added
  // after it closes.
  std::string target = ExportTarget(chosen, pdfFilter).file;
  if (g_file_test(target.c_str(), G_FILE_TEST_EXISTS) && !ConfirmReplace(target)) return;
  ExportTo(chosen, pdfFilter);
}

bool CExportUi::ConfirmReplace(const std::string& file) {
  Gtk::MessageDialog ask(parent,
                         Glib::ustring::compose(_("A file named \u201c%1\u201d already exists. Do you want to replace it?"),
                                                Glib::filename_display_basename(file)),
                         false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  ask.set_secondary_text(_("Replacing it will overwrite its contents."));
  ask.add_button(_("_Cancel"), Gtk::RESPONSE_CANCEL);
  ask.add_button(_("_Replace"), Gtk::RESPONSE_ACCEPT)->get_style_context()->add_class("destructive-action");
  ask.set_default_response(Gtk::RESPONSE_CANCEL);
  return ask.run() == Gtk::RESPONSE_ACCEPT;
}

void CExportUi::ExportTo(const std::string& chosen, bool pdfFilter) {
  SExportTarget target = ExportTarget(chosen, pdfFilter);
  // The portable form over the note itself would turn its drawings into
  // pictures for good.
  struct stat exported, note;
  if (stat(target.file.c_str(), &exported) == 0 && stat(note_file().c_str(), &note) == 0 &&
      exported.st_dev == note.st_dev && exported.st_ino == note.st_ino) {
    exporter.Refuse(Glib::ustring::compose(_("Not exported: %1 is the open note itself."), target.file));
    return;
  }
  auto buffer = notebook.SourceBuffer();
  std::string text = SerializeNote(buffer, buffer->begin(), buffer->end(), true);
  if (target.pdf) item.set_sensitive(false);
  exporter.Export(text, target, notebook.DocumentDirectory());
}
