/*
 * Name rules and the ordering of one sidebar level, using plain strings and GLib collation. A
 * row's key is its order attribute when it has one, else its name. SortLevel collates these keys,
 * with byte collation keys in a UTF-8 locale and a text comparison elsewhere.
 */
#include "tree/tree_rules.h"

#include <glib.h>

#include <algorithm>
#include <numeric>

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool IsNoteName(const std::string& name, std::string* stem) {
  static const std::string suffix = ".md";
  // Only the first ".md" counts: in "a.md.md" it is found at 1, and 1 + 3 is not 7, so that name
  // is not a note.
  const auto at = name.find(suffix);
  if (at == std::string::npos || at + suffix.size() != name.size()) return false;
  if (stem) *stem = name.substr(0, at);
  return true;
}

std::string NoteFileName(const std::string& typed) {
  std::string stem;
  // "Plan" gives "Plan.md" and "Plan.md" stays as it is. ".md" has an empty stem and becomes
  // ".md.md", whose first ".md" does not end it, so the result is empty.
  const std::string file = IsNoteName(typed, &stem) && !stem.empty() ? typed : typed + ".md";
  return IsNoteName(file) ? file : std::string();
}

const Glib::ustring& SortKey(const Glib::ustring& order, const Glib::ustring& name) {
  return order.empty() ? name : order;
}

int CompareSortKeys(const Glib::ustring& a, const Glib::ustring& b) {
  // Equal keys return 1 rather than 0.
  return a.compare(b) < 0 ? -1 : 1;
}

namespace {
const std::string& EntryKey(const SLevelEntry& e) { return e.order.empty() ? e.name : e.order; }
}  // namespace

void SortLevel(std::vector<SLevelEntry>& entries) {
  // Indices are sorted instead of entries, so each key is built once and each entry is moved once
  // at the end.
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  const char* charset = nullptr;
  // True when the locale's charset is UTF-8.
  if (g_get_charset(&charset)) {
    // In a UTF-8 locale the bytes of collation keys compare as
    // g_utf8_collate compares the texts.
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const SLevelEntry& e : entries) {
      gchar* key = g_utf8_collate_key(EntryKey(e).c_str(), -1);
      keys.emplace_back(key);
      g_free(key);
    }
    // A stable sort keeps entries with equal keys in the order they were read.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  } else {
    // Elsewhere texts the locale cannot hold collate apart from their
    // keys: compare the texts themselves.
    std::vector<Glib::ustring> keys;
    keys.reserve(entries.size());
    for (const SLevelEntry& e : entries) keys.emplace_back(EntryKey(e));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].compare(keys[b]) < 0; });
  }
  std::vector<SLevelEntry> sorted;
  sorted.reserve(entries.size());
  for (size_t i : order) sorted.push_back(std::move(entries[i]));
  entries.swap(sorted);
}

bool PathLeadsTo(const std::string& row, const std::string& target) {
  // Row "/Work" against "/Workshop/x.md": the prefix matches, but the next character is 's', not
  // '/', so the result is false.
  if (target.compare(0, row.size(), row) != 0) return false;
  return target.size() == row.size() || target[row.size()] == '/';
}

bool IsUsableName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos;
}
