/*
 * Runs a note search from the command line without opening a window. Wanted looks for "--search"
 * before any "--", the constructor reads "--base" and the search words, and Run finds the notes
 * base, brings its index up to date and searches it. Each matching line prints as "path:line:
 * text". Run returns 2 on any error, 1 when nothing matches and 0 when something does.
 */
#include "app/search_command.h"

#include <glib.h>

#include <cstring>

#include "app/config_file.h"
#include "app/path_probe.h"
#include "index/index_database.h"
#include "index/index_updater.h"
#include "index/note_search.h"

namespace {

const char kOption[] = "--search";

}  // namespace

bool CSearchCommand::Wanted(int argc, char* argv[]) {
  // The scan stops at "--", so a "--search" after it is a word to search for, not the option.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], kOption) == 0) return true;
  return false;
}

CSearchCommand::CSearchCommand(int argc, char* argv[]) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == kOption) {
      continue;
    } else if (options && arg == "--base") {
      // "--base" as the last argument records the error, and the loop then ends.
      if (i + 1 == argc) error = "--base needs a folder";
      else base = argv[++i];
    } else if (options && arg.compare(0, 7, "--base=") == 0) {
      base = arg.substr(7);
    } else {
      words.push_back(arg);
    }
  }
  // An error from "--base" is kept in place of this one.
  if (error.empty() && words.empty()) error = "--search needs the words to search for";
}

std::string CSearchCommand::NotesBase() const {
  if (!base.empty()) return base;
  // The base the window would open: QL_DEVEL or the configuration.
  const SPaths paths = CPathProbe::System().Detect();
  Json::Value config;
  // An empty result makes Run report that no configuration was found.
  if (!config_file::Load(paths.config, paths.resource, paths.notes, config)) return "";
  return config["base_path"].asString();
}

int CSearchCommand::Run(FILE* out) {
  if (!error.empty()) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return 2;
  }
  const std::string chosen = NotesBase();
  if (chosen.empty()) {
    std::fputs("Error: config.json not found in note tree, and default_config.json not found in data tree!\n",
               stderr);
    return 2;
  }
  if (!g_file_test(chosen.c_str(), G_FILE_TEST_IS_DIR)) {
    std::fprintf(stderr, "Error: The notes base %s is not a folder.\n", chosen.c_str());
    return 2;
  }
  // The canonical path names the index file and is the root searched, so two spellings of one
  // folder share an index.
  const std::string notes = CIndexDatabase::Canonical(chosen);
  std::string typed;
  for (const std::string& word : words) {
    // A word given with blanks in it is one phrase, as the shell meant.
    const bool phrase = word.find_first_of(" \t") != std::string::npos && word.find('"') == std::string::npos;
    typed += (typed.empty() ? "" : " ") + (phrase ? "\"" + word + "\"" : word);
  }

  SSearchResults results;
  const std::string file = CIndexDatabase::FileFor(CIndexDatabase::DefaultCacheDir(), notes);
  // A damaged index is moved aside once and rebuilt on the second pass; any failure after that, or
  // of another kind, exits with 2.
  for (int attempt = 0;; ++attempt) {
    try {
      CIndexDatabase db(file, notes);
      // A window building the index holds it for writing for a long time.
      db.SetBusyTimeout(1500);
      try {
        CIndexUpdater(db, notes).Update();
      } catch (const CIndexError& busy) {
        // Only a busy index falls back to reading the files; other index errors go to the outer
        // handler.
        if (!busy.busy) throw;
        // The window is writing the index: read the notes themselves.
        std::fputs("INFO: The search index is busy; searching the notes directly.\n", stderr);
        results = note_search::SearchFiles(notes, typed);
        break;
      }
      results = note_search::Search(db, notes, typed);
      break;
    } catch (const CIndexError& failure) {
      if (failure.damaged && attempt == 0) {
        CIndexDatabase::MoveAside(file, "is damaged");
        continue;
      }
      std::fprintf(stderr, "Error: Search index %s: %s\n", file.c_str(), failure.what());
      return 2;
    }
  }
  Print(out, results);
  // Output is buffered, so a write failure may only show here.
  if (std::fflush(out) != 0) {
    std::fputs("Error: Cannot write the results.\n", stderr);
    return 2;
  }
  return results.notes.empty() ? 1 : 0;
}

void CSearchCommand::Print(FILE* out, const SSearchResults& results) const {
  for (const SNoteResult& note : results.notes) {
    // A note found by its name alone has no line to show: its path stands.
    if (note.lines.empty()) std::fprintf(out, "%s\n", note.path.c_str());
    for (const auto& line : note.lines) {
      std::fprintf(out, "%s:%d: ", note.path.c_str(), line.line);
      // fwrite writes the line's full size, so a NUL byte inside the text does not cut it short.
      std::fwrite(line.text.data(), 1, line.text.size(), out);
      std::fputc('\n', out);
    }
  }
}
