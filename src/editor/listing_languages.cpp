/*
 * Tracks which fence languages the generated code-block language covers, and regenerates it when
 * new names appear. NoteFences reads fence names from the changed lines and schedules Switch, at
 * idle for pasted or loaded text or after a 500 ms pause for typing; Cover does the same but
 * switches at once. Switch moves pending names into seen and asks LanguagesToAdd which of them are
 * installed and not yet listed. It then writes a listing for the union, replaces the manager and
 * calls switched.
 */
#include "editor/listing_languages.h"

#include "editor/code_block_language.h"
#include "editor/fence_languages.h"

#include <glibmm/main.h>

CListingLanguages::CListingLanguages(Glib::RefPtr<Gsv::Buffer> buffer, std::function<void()> switched)
    : buffer(std::move(buffer)), switched(std::move(switched)) {}

// A pending timeout or idle source would otherwise call Switch on a destroyed object.
CListingLanguages::~CListingLanguages() { switch_later.disconnect(); }

void CListingLanguages::Initialise(const std::string& resourcePath, bool useListing) {
  resource_path = resourcePath;
  enabled = useListing;
  // The first manager has no listing directory, only the resource path.
  manager = CreateManager("");
}

Glib::RefPtr<Gsv::LanguageManager> CListingLanguages::CreateManager(const std::string& listingDirectory) {
  // A manager's search path is fixed once it has loaded a language, so each
  // listing gets a manager of its own.
  auto created = Gsv::LanguageManager::create();
  std::vector<std::string> path = created->get_search_path();
  path.insert(path.begin(), resource_path + "/sourceview/");
  // Inserted last at the front, so the listing directory is searched before the resource folder.
  if (!listingDirectory.empty()) path.insert(path.begin(), listingDirectory);
  created->set_search_path(path);
  return created;
}

void CListingLanguages::NoteFences(Gtk::TextIter start, Gtk::TextIter end, bool typed) {
  if (!enabled) return;
  // Widened to whole lines so a fence is read in full even when the change touched only part of
  // it.
  start.set_line_offset(0);
  if (!end.ends_line()) end.forward_to_line_end();
  bool fresh = false;
  for (const auto& name : FenceLanguages(buffer->get_slice(start, end, true).raw()))
    if (!seen.count(name)) fresh = (typed || pending.insert(name).second) || fresh;
  if (!fresh) return;
  if (typed) {
    // The line is read again once typing pauses: what it names then counts.
    typed_fences.push_back(buffer->create_mark(start, true));
    switch_later.disconnect();
    switch_later = Glib::signal_timeout().connect(sigc::mem_fun(*this, &CListingLanguages::Switch), 500);
  } else {
    switch_later.disconnect();
    switch_later =
        Glib::signal_idle().connect(sigc::mem_fun(*this, &CListingLanguages::Switch), Glib::PRIORITY_DEFAULT);
  }
}

void CListingLanguages::Cover(const std::string& text) {
  if (!enabled) return;
  for (const auto& name : FenceLanguages(text))
    if (!seen.count(name)) pending.insert(name);
  switch_later.disconnect();
  // Runs synchronously, which also rereads any lines still marked as being typed.
  Switch();
}

bool CListingLanguages::Switch() {
  for (const auto& mark : typed_fences) {
    // Marks already deleted are skipped, and the list is cleared either way.
    if (!mark->get_deleted()) {
      Gtk::TextIter start = mark->get_iter(), end = start;
      start.set_line_offset(0);
      if (!end.ends_line()) end.forward_to_line_end();
      for (const auto& name : FenceLanguages(buffer->get_slice(start, end, true).raw()))
        if (!seen.count(name)) pending.insert(name);
      buffer->delete_mark(mark);
    }
  }
  typed_fences.clear();
  // Names that are no installed language are not looked at again.
  std::set<std::string> add = LanguagesToAdd(pending, listing, InstalledLanguages());
  // Every pending name, installed or not, goes into seen, so a name is judged only once.
  seen.insert(pending.begin(), pending.end());
  pending.clear();
  // Returning false ends the timeout or idle source that called Switch.
  if (add.empty()) return false;
  std::set<std::string> ids = listing;
  ids.insert(add.begin(), add.end());
  std::string directory = GenerateCodeBlockLanguage(ids, root);
  // On failure the listing stays as it was, and the new names, already in seen, are not retried.
  if (directory.empty()) return false;
  // The buffer's language belongs to the old manager until it is replaced.
  auto previous = manager;
  manager = CreateManager(directory);
  listing = ids;
  switched();
  return false;
}
