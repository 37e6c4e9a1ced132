#pragma once

#include <string>
#include <vector>

// Fuzzy matching of note paths for a quick switcher: the typed letters
// must appear in the path in order; word starts (after "/", a blank, "-",
// "_", ".", or a lower-case letter followed by a capital) and runs of
// consecutive letters score higher, as do letters in the file name.
// Case and accents are ignored; blanks in the pattern are skipped.

struct SFuzzyMatch {
  int score = 0;
  std::vector<size_t> positions;  // byte offsets in the path of the matched characters
};

// False when the letters of `pattern` do not all appear in order.
bool FuzzyMatch(const std::string& pattern, const std::string& path, SFuzzyMatch& match);

struct SFuzzyResult {
  std::string path;
  SFuzzyMatch match;
};

// The paths that match, best first (then shorter, then by name); at most
// `limit` of them, all when 0.
std::vector<SFuzzyResult> RankPaths(const std::string& pattern, const std::vector<std::string>& paths,
                                    size_t limit = 0);
