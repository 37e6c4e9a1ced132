#pragma once

#include <cstdio>
#include <string>
#include <vector>

// `quillon --search WORDS... [--base DIR]`: prints every matching line of
// every matching note as "/Work/Ideas.md:12: the line" and exits, as grep
// does: 0 with matches, 1 without, 2 on an error. It uses the window's
// notes base and index, brings the index up to date first, and needs no
// display and no running window.
class CSearchCommand {
public:
  // Whether the command line asks for a search.
  static bool Wanted(int argc, char* argv[]);

  CSearchCommand(int argc, char* argv[]);
  int Run(FILE* out = stdout);

private:
  std::string NotesBase() const;
  void Print(FILE* out, const struct SSearchResults& results) const;

  std::vector<std::string> words;
  std::string base;  // from --base
  std::string error;
};
