#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

class CNoteExport;
class CNotebook;

// The export's dialogs: the file chooser with its markdown and PDF
// filters, the question before an existing file is replaced, and the
// refusal to export over the open note itself. The menu item that starts
// it waits while a PDF is being made.
class CExportUi {
public:
  // `noteFile()` names the open note's file, empty when none is open.
  CExportUi(Gtk::Window& parent, CNoteExport& exporter, CNotebook& notebook, std::function<std::string()> noteFile);
  Gtk::MenuItem& Item() { return item; }
  // Asks for a name, then exports the open note.
  void Ask();
  // Exports the open note to `chosen`, with the PDF filter selected or not.
  void ExportTo(const std::string& chosen, bool pdfFilter);

private:
  bool ConfirmReplace(const std::string& file);

  Gtk::Window& parent;
  CNoteExport& exporter;
  CNotebook& notebook;
  std::function<std::string()> note_file;
  Gtk::MenuItem item;
};
