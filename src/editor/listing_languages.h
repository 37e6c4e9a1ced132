#pragma once

#include <gtksourceviewmm.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

// The generated code-block language covers only the languages that fences
// in the buffer name: compiling every installed language costs a start
// about a second. A fence naming another one brings in a fuller listing,
// with a language manager of its own.
class CListingLanguages {
public:
  // `switched()` runs once a fuller listing's manager has replaced the old
  // one; the buffer's language is then to be taken from the new manager.
  CListingLanguages(Glib::RefPtr<Gsv::Buffer> buffer, std::function<void()> switched);
  ~CListingLanguages();
  CListingLanguages(const CListingLanguages&) = delete;
  CListingLanguages& operator=(const CListingLanguages&) = delete;

  // The languages of resourcePath's sourceview folder; with `enabled`
  // false the fences never bring in a listing.
  void Initialise(const std::string& resourcePath, bool enabled);
  Glib::RefPtr<Gsv::LanguageManager> Manager() const { return manager; }
  // Where the generated language is written.
  void SetRoot(const std::string& directory) { root = directory; }
  const std::set<std::string>& Languages() const { return listing; }

  // Lines from `start` to `end` changed. A whole text put in (a note
  // loaded, a paste) switches before the next frame; a fence being typed
  // waits for a pause, so that "r" on the way to "rust" compiles nothing.
  void NoteFences(Gtk::TextIter start, Gtk::TextIter end, bool typed);
  // Makes the listing cover the languages the text names, at once.
  void Cover(const std::string& text);

private:
  Glib::RefPtr<Gsv::LanguageManager> CreateManager(const std::string& listingDirectory);
  bool Switch();

  Glib::RefPtr<Gsv::Buffer> buffer;
  std::function<void()> switched;
  Glib::RefPtr<Gsv::LanguageManager> manager;
  std::string resource_path, root = "/tmp/quillon.gsv";
  bool enabled = false;
  // Covered by the generated language; named and waiting; looked at already.
  std::set<std::string> listing, pending, seen;
  // Lines where a fence is being typed.
  std::vector<Glib::RefPtr<Gtk::TextMark>> typed_fences;
  sigc::connection switch_later;
};
