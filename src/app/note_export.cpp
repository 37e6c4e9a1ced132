/*
 * Exports a note either as a file written directly or, for PDF, through an asynchronous pandoc
 * run. For PDF, CPdfFonts first replaces the characters no font covers, and the result goes to an
 * exclusive temporary file. Pandoc is then spawned with its standard error on a pipe. OnChildExit
 * and OnErrorOutput each set their own flag in the heap-allocated Job, and whichever runs second
 * calls Complete. Complete builds the message, hands it to Finish only while the exporter still
 * exists, and deletes the Job. The finished signal is emitted at the end of every export.
 */
#include "app/note_export.h"

#include "app/pdf_fonts.h"
#include "document/safe_file_writer.h"

#include <glib/gi18n.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The text must be longer than the tail, so a bare ".pdf" does not match and is handled as a plain
// name.
bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  return text.size() > n && g_ascii_strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

std::string Basename(const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  std::string result = name;
  g_free(name);
  return result;
}

}  // namespace

SExportTarget ExportTarget(const std::string& chosen, bool pdfFilter) {
  if (EndsWithNoCase(chosen, ".pdf")) return {chosen, true};
  if (EndsWithNoCase(chosen, ".md")) return {chosen, false};
  // The filter decides only when neither extension was typed: "notes" becomes "notes.pdf" and
  // "notes.txt" becomes "notes.txt.pdf".
  if (pdfFilter) return {chosen + ".pdf", true};
  // Another extension the user typed (".txt", ".markdown") is kept.
  std::string name = Basename(chosen);
  // Searching from index 1 ignores a leading dot, so ".hidden" becomes ".hidden.md" while "a.txt"
  // stays as it is.
  return {name.find('.', 1) == std::string::npos ? chosen + ".md" : chosen, false};
}

// One pandoc run. It outlives the bar if the window goes first.
struct CNoteExport::Job {
  CNoteExport* owner;
  std::string temporary, file;
  std::string errors;  // pandoc's standard error
  gint status = 0;
  // Each flag is set by its own GLib callback; Complete may run only once both are true.
  bool exited = false, drained = false;
  std::vector<SMissingCharacter> missing;  // found before the run, then in pandoc's warnings
};

CNoteExport::CNoteExport() {
  bar.set_no_show_all(true);
  bar.set_show_close_button(true);
  label.set_line_wrap(true);
  label.set_selectable(true);
  label.set_xalign(0);
  content.pack_start(spinner, false, false);
  content.pack_start(label, true, true);
  content.show_all();
  if (auto* area = dynamic_cast<Gtk::Container*>(bar.get_content_area())) area->add(content);
  // While a job runs, Show hides the close button and any response is ignored, so the bar stays
  // until Finish.
  bar.signal_response().connect([this](int) {
    if (!job) bar.hide();
  });
}

CNoteExport::~CNoteExport() {
  // A running Job can outlive the exporter; with owner null, Complete skips Finish and only frees
  // the Job.
  if (job) job->owner = nullptr;
}

void CNoteExport::Show(const Glib::ustring& text, Gtk::MessageType type, bool busy) {
  label.set_text(text);
  bar.set_message_type(type);
  bar.set_show_close_button(!busy);
  spinner.set_visible(busy);
  if (busy)
    spinner.start();
  else
    spinner.stop();
  bar.show();
}

void CNoteExport::Export(const std::string& text, const SExportTarget& target, const std::string& directory) {
  if (!target.pdf) {
    CSafeFileWriter::SOptions plain;
    plain.plain = true;
    const CSafeFileWriter::SResult result = CSafeFileWriter::System().Replace(target.file, text, plain);
    if (result.ok)
      Show(Glib::ustring::compose(_("Exported to %1"), target.file), Gtk::MESSAGE_INFO, false);
    else
      Show(Glib::ustring::compose(_("Could not export to %1: %2"), target.file, g_strerror(result.cause)),
           Gtk::MESSAGE_ERROR, false);
    finished.emit();
    return;
  }

  // Created exclusively in the temporary directory: no other program can
  // have put a file or a link there first.
  CPdfFonts fonts;
  std::vector<SMissingCharacter> missing;
  // Uncovered characters become a tofu glyph here and are recorded in missing, in first-seen order
  // and without duplicates.
  std::string convert = fonts.StandIn(text, missing);
  std::string temporary;
  const CSafeFileWriter::SResult made = CSafeFileWriter::System().WriteTemporary("qlexportXXXXXX.md", convert, temporary);
  if (temporary.empty()) {
    std::printf("Exporting to PDF (temporary file: %s): failure (%d). Temporary file not deleted.\n", "", -1);
    std::fflush(stdout);
    Show(Glib::ustring::compose(_("Could not export to PDF: %1"), made.error), Gtk::MESSAGE_ERROR, false);
    finished.emit();
    return;
  }
  // A file that was created but not fully written still goes through Complete, so its kept path is
  // reported with the error.
  const bool written = made.ok;
  auto* run = new Job{this, temporary, target.file, "", 0, false, false, std::move(missing)};
  if (!written) run->errors = _("The temporary file could not be written.");

  // An argument vector, no shell: any file name reaches pandoc as it is.
  std::vector<std::string> args = {"pandoc", "-f", "markdown+hard_line_breaks+compact_definition_lists", "-t",
                                   "latex"};
  for (const std::string& arg : fonts.Arguments()) args.push_back(arg);
  // The output and the input file come after the font options.
  for (const std::string& arg : {std::string("-o"), target.file, run->temporary}) args.push_back(arg);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  GPid pid = 0;
  gint errors = -1;
  GError* error = nullptr;
  const char* where = directory.empty() ? nullptr : directory.c_str();
  // A write or spawn failure marks both flags at once, and status -1 makes Complete report the
  // failure.
  if (!written || !g_spawn_async_with_pipes(where, argv.data(), nullptr,
                                            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                            nullptr, &pid, nullptr, nullptr, &errors, &error)) {
    if (error) {
      run->errors = error->message;
      g_error_free(error);
    }
    run->status = -1;
    run->exited = run->drained = true;
    // job is set before Complete so that Finish can clear it again.
    job = run;
    Complete(run);
    return;
  }
  job = run;
  Show(Glib::ustring::compose(_("Exporting to PDF: %1…"), Basename(target.file)), Gtk::MESSAGE_INFO, true);
  // With G_SPAWN_DO_NOT_REAP_CHILD, the child watch is what reaps the process and receives its
  // exit status.
  g_child_watch_add(pid, OnChildExit, run);
  // Non-blocking reads let the loop in OnErrorOutput stop at EAGAIN instead of stalling the main
  // loop.
  g_unix_set_fd_nonblocking(errors, TRUE, nullptr);
  g_unix_fd_add(errors, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnErrorOutput, run);
}

gboolean CNoteExport::OnErrorOutput(gint fd, GIOCondition, gpointer data) {
  auto* run = static_cast<Job*>(data);
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      run->errors.append(chunk, size_t(n));
      continue;
    }
    // EAGAIN or EINTR waits for the next wakeup; end of file or any other error closes the pipe
    // and counts as drained.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    break;
  }
  close(fd);
  run->drained = true;
  if (run->exited) Complete(run);
  return G_SOURCE_REMOVE;
}

void CNoteExport::OnChildExit(GPid pid, gint status, gpointer data) {
  auto* run = static_cast<Job*>(data);
  g_spawn_close_pid(pid);
  run->status = status;
  run->exited = true;
  if (run->drained) Complete(run);
}

void CNoteExport::Complete(Job* run) {
  // status is the wait status from the child watch, which is zero only for an exit with code 0.
  bool ok = run->status == 0;
  if (ok) {
    std::printf("Exporting to PDF (temporary file: %s): success.\n", run->temporary.c_str());
    // The temporary file is removed only on success; on failure it is kept and its path goes into
    // the message.
    g_remove(run->temporary.c_str());
  } else {
    std::printf("Exporting to PDF (temporary file: %s): failure (%d). Temporary file not deleted.\n",
                run->temporary.c_str(), run->status);
  }
  std::fflush(stdout);
  std::string message;
  Gtk::MessageType type = ok ? Gtk::MESSAGE_INFO : Gtk::MESSAGE_ERROR;
  if (ok) {
    message = Glib::ustring::compose(_("Exported to %1"), run->file);
    // The PDF is made all the same; the user learns what it lacks.
    std::vector<SMissingCharacter>& missing = run->missing;
    // Characters found before the run are merged with those in the lualatex warnings, with no
    // duplicates.
    AddMissingCharacters(run->errors, missing);
    if (!missing.empty()) {
      message += std::string("\n") + _("No installed font has these characters, so the PDF lacks them:");
      for (const auto& c : missing) message += " " + c.text + " (" + c.code + ")";
      type = Gtk::MESSAGE_WARNING;
    }
  } else {
    // Pandoc's output may not be UTF-8, and the label needs valid text.
    gchar* valid = g_utf8_make_valid(run->errors.c_str(), gssize(run->errors.size()));
    std::string errors = valid;
    g_free(valid);
    while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
    message = errors.empty() ? std::string(_("PDF export failed."))
                             : Glib::ustring::compose(_("PDF export failed:\n%1"), errors).raw();
    message += "\n" + Glib::ustring::compose(_("The text to convert was kept in %1."), run->temporary).raw();
  }
  // Both GLib sources are finished by now, so deleting the Job here leaves no callback holding it.
  if (run->owner) run->owner->Finish(run, type, message);
  delete run;
}

void CNoteExport::Finish(Job* done, Gtk::MessageType type, const std::string& message) {
  // Only the job being tracked is cleared; Show and the signal run in any case.
  if (job == done) job = nullptr;
  Show(message, type, false);
  finished.emit();
}
