/*
 * Builds the grams table's tokens: each distinct character and adjacent pair of folded text,
 * without blanks, written as the lower-case hex of its UTF-8 bytes so the ascii tokenizer reads
 * each one as a plain word.
 */
#include "index/index_sql.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace index_sql {

std::string GramToken(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High half of the byte first: byte 0xC3 becomes "c3".
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string GramTokens(const std::string& folded) {
  std::vector<uint64_t> grams;
  grams.reserve(folded.size() * 2);
  gunichar previous = 0;
  for (const char* p = folded.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // Blanks and control characters become 0, which adds no gram and breaks the pair chain: "ab c"
    // gives a, b, ab and c but no pair across the blank.
    if (c <= ' ') c = 0;
    if (c) grams.push_back(c);
    // A pair is packed as previous << 32 | c, so sorting and unique drop repeats; a value with a
    // non-zero high half is decoded as two characters below.
    if (c && previous) grams.push_back(uint64_t(previous) << 32 | c);
    previous = c;
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  std::string out;
  out.reserve(grams.size() * 10);
  char bytes[12];
  for (uint64_t gram : grams) {
    int n = 0;
    if (gram >> 32) n = g_unichar_to_utf8(gunichar(gram >> 32), bytes);
    n += g_unichar_to_utf8(gunichar(gram & 0xFFFFFFFF), bytes + n);
    if (!out.empty()) out += ' ';
    out += GramToken(std::string(bytes, size_t(n)));
  }
  return out;
}

}  // namespace index_sql
