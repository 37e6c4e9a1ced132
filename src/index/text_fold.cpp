/*
 * Folds UTF-8 text one character at a time: ASCII letters are lowercased directly, invalid bytes
 * become a replacement character, and every other character is decomposed, stripped of decoration
 * marks and case folded through GLib. Results are cached per thread by code point. AppendMapped
 * runs the same walk and also records, for each output byte, where its character began in the
 * source, so a match in folded text can be mapped back.
 */
#include "index/text_fold.h"

#include <glib.h>

#include <unordered_map>

namespace text_fold {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Accents and other marks that only decorate a letter.
bool IsDecoration(gunichar c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::string ComputeFolded(gunichar c) {
  gunichar kept[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
  size_t count = 0;
  // Precomposed Hangul syllables would decompose into their jamo, so they skip decomposition and
  // are kept whole.
  const bool hangul = c >= 0xAC00 && c <= 0xD7A3;
  if (!hangul) {
    gunichar parts[G_UNICHAR_MAX_DECOMPOSITION_LENGTH];
    const gsize n = g_unichar_fully_decompose(c, TRUE, parts, G_UNICHAR_MAX_DECOMPOSITION_LENGTH);
    bool keepWhole = false;
    for (gsize i = 0; i < n; ++i) {
      if (IsDecoration(parts[i])) continue;
      // A mark of another kind makes a different letter: keep the character.
      if (i > 0 && g_unichar_type(parts[i]) == G_UNICODE_NON_SPACING_MARK) keepWhole = true;
      kept[count++] = parts[i];
    }
    if (keepWhole) count = 0;
  }
  // A character that is itself a decoration mark yields nothing and disappears from the folded
  // text.
  if (count == 0 && (hangul || !IsDecoration(c))) kept[count++] = c;
  std::string plain;
  for (size_t i = 0; i < count; ++i) {
    char bytes[6];
    plain.append(bytes, size_t(g_unichar_to_utf8(kept[i], bytes)));
  }
  if (plain.empty()) return plain;
  gchar* folded = g_utf8_casefold(plain.data(), gssize(plain.size()));
  std::string result = folded;
  g_free(folded);
  return result;
}

const std::string& Folded(gunichar c) {
  thread_local std::unordered_map<gunichar, std::string> cache;
  auto found = cache.find(c);
  if (found != cache.end()) return found->second;
  return cache.emplace(c, ComputeFolded(c)).first->second;
}

template <typename Emit>
void Walk(const std::string& source, size_t from, size_t to, Emit emit) {
  const char* data = source.data();
  size_t p = from;
  while (p < to) {
    const unsigned char byte = static_cast<unsigned char>(data[p]);
    if (byte < 0x80) {
      const char lower = byte >= 'A' && byte <= 'Z' ? char(byte + 32) : char(byte);
      emit(p, &lower, 1);
      ++p;
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(data + p, gssize(to - p));
    if (c == gunichar(-1) || c == gunichar(-2)) {
      emit(p, kReplacement, 3);
      // Skipping one byte gives each bad byte its own replacement. A character cut off at `to`
      // counts as bad too.
      ++p;
      continue;
    }
    const std::string& folded = Folded(c);
    emit(p, folded.data(), folded.size());
    p = size_t(g_utf8_next_char(data + p) - data);
  }
}

}  // namespace

std::string Fold(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  Walk(text, 0, text.size(), [&out](size_t, const char* bytes, size_t n) { out.append(bytes, n); });
  return out;
}

void AppendMapped(const std::string& source, size_t from, size_t to, SMapped& out) {
  // Drops the closing entry of an earlier append, so the map stays one entry per byte plus one at
  // the end.
  if (!out.origin.empty()) out.origin.pop_back();
  out.text.reserve(out.text.size() + (to - from) + 16);
  out.origin.reserve(out.origin.size() + (to - from) + 17);
  Walk(source, from, to, [&out](size_t at, const char* bytes, size_t n) {
    if (n == 1) {
      out.text.push_back(*bytes);
      out.origin.push_back(uint32_t(at));
      return;
    }
    out.text.append(bytes, n);
    out.origin.insert(out.origin.end(), n, uint32_t(at));
  });
  out.origin.push_back(uint32_t(source.size()));
}

size_t CharCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace text_fold
