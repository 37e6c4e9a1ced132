#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text as search compares it: case folded, without accents, and with
// compatibility forms (full-width letters, ligatures) made plain, so that
// "CAFÉ", "café" and "cafe" are one word. Marks that change a letter into
// another one (Japanese voicing marks, Indic vowel signs) and Hangul
// syllables stay as they are.
namespace text_fold {

// The folded form of `text`. Invalid UTF-8 bytes become U+FFFD.
std::string Fold(const std::string& text);

// Folded text that remembers where each of its bytes came from.
struct SMapped {
  std::string text;
  // For every byte of `text`, the offset in the source of the character
  // it was made from; one more entry holds the source's length.
  std::vector<uint32_t> origin;
};

// Folds source[from, to) and appends it to `out`, mapping into `source`.
void AppendMapped(const std::string& source, size_t from, size_t to, SMapped& out);

// The number of characters of UTF-8 text.
size_t CharCount(const std::string& text);

}  // namespace text_fold
