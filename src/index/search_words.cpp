/*
 * Splits a typed search into folded words; a quote ends the current word and toggles phrase mode,
 * in which blanks stay inside the word. Example: Café "New York" cafe gives "cafe" and "new york",
 * each once. Line breaks are dropped everywhere.
 */
#include "index/search_words.h"

#include <algorithm>

#include "index/text_fold.h"

std::vector<std::string> SearchWords(const std::string& typed) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  auto finish = [&]() {
    std::string folded = text_fold::Fold(word);
    word.clear();
    // A phrase's outer blanks would only demand blanks around it.
    const size_t first = folded.find_first_not_of(" \t");
    if (first == std::string::npos) return;
    folded = folded.substr(first, folded.find_last_not_of(" \t") - first + 1);
    if (std::find(words.begin(), words.end(), folded) == words.end()) words.push_back(folded);
  };
  for (char c : typed) {
    if (c == '"') {
      finish();
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      finish();
    } else if (c != '\n' && c != '\r') {
      word += c;
    }
  }
  finish();
  return words;
}
