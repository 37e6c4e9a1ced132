/*
 * Scores how well typed letters match a note path. Both sides are folded character by character
 * with text_fold. Each path character carries a bonus for starting a path segment, a word or the
 * file name. A dynamic-programming table of pattern letters by path characters then finds the
 * best-scoring placement of the letters in order, and `from` records each letter's predecessor so
 * the matched byte offsets can be read back. RankPaths runs the match over a list and orders what
 * matched.
 */
#include "index/fuzzy_match.h"

#include <glib.h>

#include <algorithm>
#include <climits>

#include "index/text_fold.h"

namespace {

// Each matched letter scores kMatch plus its character's bonus, gains kConsecutive when it
// directly follows the previous letter's character, and loses kGap for each character skipped
// between them.
const int kMatch = 16;
const int kWordStart = 24;
const int kSegmentStart = 32;
const int kConsecutive = 20;
const int kInName = 8;
const int kGap = 1;

struct SChar {
  std::string folded;
  size_t source;  // byte offset in the path
  int bonus;
};

bool IsSeparator(gunichar c) { return c == '/' || c == ' ' || c == '-' || c == '_' || c == '.'; }

// The path as a sequence of folded characters with what each is worth.
std::vector<SChar> Characters(const std::string& path) {
  std::vector<SChar> chars;
  const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  gunichar previous = '/';
  const char* end = path.c_str() + path.size();
  for (const char* p = path.c_str(); p < end;) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // GLib gives (gunichar)-1 or -2 for an invalid or cut-off sequence. Such a byte is then taken
    // alone as U+FFFD, so the walk always moves on.
    const char* next = c < gunichar(-2) ? g_utf8_next_char(p) : p + 1;
    if (c >= gunichar(-2)) c = 0xFFFD;
    const size_t at = size_t(p - path.c_str());
    std::string one(p, size_t(next - p));
    p = next;
    SChar ch{text_fold::Fold(one), at, 0};
    // `previous` starts as '/', so the first character counts as a segment start. In
    // "/Work/myIdeas.md", 'W' earns 32, 'm' earns 32 + 8 and 'I', after lowercase 'y', earns 24 +
    // 8.
    if (previous == '/')
      ch.bonus = kSegmentStart;
    else if (IsSeparator(previous) || (g_unichar_islower(previous) && g_unichar_isupper(c)))
      ch.bonus = kWordStart;
    if (at >= nameStart) ch.bonus += kInName;
    previous = c;
    // A character that folds to nothing is dropped, so it can neither match nor count as a gap.
    if (!ch.folded.empty()) chars.push_back(std::move(ch));
  }
  return chars;
}

std::vector<std::string> PatternCharacters(const std::string& pattern) {
  std::vector<std::string> chars;
  const std::string folded = text_fold::Fold(pattern);
  for (const char* p = folded.c_str(); *p; p = g_utf8_next_char(p)) {
    std::string one(p, size_t(g_utf8_next_char(p) - p));
    // Spaces and tabs in the pattern are skipped, so "my ideas" matches like "myideas".
    if (one != " " && one != "\t") chars.push_back(one);
  }
  return chars;
}

bool Match(const std::vector<std::string>& pattern, const std::vector<SChar>& text, SFuzzyMatch& match) {
  const size_t m = pattern.size(), n = text.size();
  match = SFuzzyMatch();
  if (m == 0) return true;
  // Quick rejection: the letters in order at all.
  size_t i = 0;
  // A single greedy pass rejects paths that lack the letters in order before the table is built.
  for (size_t j = 0; j < n && i < m; ++j)
    if (text[j].folded == pattern[i]) ++i;
  if (i < m) return false;

  // best[i][j]: the best score with pattern letter i on text character j.
  const int none = INT_MIN / 2;
  std::vector<int> best(m * n, none);
  std::vector<int> from(m * n, -1);
  for (i = 0; i < m; ++i) {
    int runBest = none, runAt = -1;  // best of row i-1 over k < j-1, less its gap so far
    for (size_t j = 0; j < n; ++j) {
      if (i > 0 && j >= 2 && best[(i - 1) * n + j - 2] > none) {
        const int candidate = best[(i - 1) * n + j - 2];
        if (candidate >= runBest) {
          runBest = candidate;
          runAt = int(j - 2);
        }
      }
      if (i > 0 && runBest > none) runBest -= kGap;
      if (text[j].folded != pattern[i]) continue;
      const int here = kMatch + text[j].bonus;
      if (i == 0) {
        // The first letter loses a point for each character before it, at most 16, so matches
        // nearer the start rank higher.
        best[j] = here - int(j > 0 ? std::min<size_t>(j, 16) : 0);
        continue;
      }
      int score = none, prev = -1;
      if (j >= 1 && best[(i - 1) * n + j - 1] > none) {
        score = best[(i - 1) * n + j - 1] + here + kConsecutive;
        prev = int(j - 1);
      }
      // A strictly higher score is needed to beat the consecutive step, so ties keep letters
      // together.
      if (runBest > none && runBest + here > score) {
        score = runBest + here;
        prev = runAt;
      }
      best[i * n + j] = score;
      from[i * n + j] = prev;
    }
  }
  int top = none, at = -1;
  for (size_t j = 0; j < n; ++j)
    if (best[(m - 1) * n + j] > top) {
      top = best[(m - 1) * n + j];
      at = int(j);
    }
  if (at < 0) return false;
  match.score = top;
  match.positions.resize(m);
  for (size_t row = m; row-- > 0;) {
    match.positions[row] = text[size_t(at)].source;
    at = from[row * n + size_t(at)];
  }
  return true;
}

}  // namespace

bool FuzzyMatch(const std::string& pattern, const std::string& path, SFuzzyMatch& match) {
  return Match(PatternCharacters(pattern), Characters(path), match);
}

std::vector<SFuzzyResult> RankPaths(const std::string& pattern, const std::vector<std::string>& paths,
                                    size_t limit) {
  const std::vector<std::string> letters = PatternCharacters(pattern);
  std::vector<SFuzzyResult> results;
  for (const std::string& path : paths) {
    SFuzzyResult result{path, {}};
    if (Match(letters, Characters(path), result.match)) results.push_back(std::move(result));
  }
  std::sort(results.begin(), results.end(), [](const SFuzzyResult& a, const SFuzzyResult& b) {
    if (a.match.score != b.match.score) return a.match.score > b.match.score;
    // Equal scores put shorter paths first, then order by bytes, so equal matches always come out
    // in the same order.
    if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
    return a.path < b.path;
  });
  if (limit && results.size() > limit) results.resize(limit);
  return results;
}
