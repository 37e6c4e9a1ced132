/*
 * Keeps the notes opened last, newest first and never more than the capacity given at
 * construction. Renames and deletes pick the entries at or below the path given with PathLeadsTo.
 * Load and Save carry the list to and from a JSON array of strings.
 */
#include "find/recent_notes.h"

#include <algorithm>

#include "tree/tree_rules.h"

void CRecentNotes::Opened(const std::string& notePath) {
  if (notePath.empty()) return;
  // Any earlier entry for the path is erased first, so reopening a note moves it to the front
  // instead of listing it twice.
  paths.erase(std::remove(paths.begin(), paths.end(), notePath), paths.end());
  paths.insert(paths.begin(), notePath);
  if (paths.size() > capacity) paths.resize(capacity);
}

void CRecentNotes::Moved(const std::string& from, const std::string& to) {
  for (auto& path : paths)
    if (PathLeadsTo(from, path)) path = to + path.substr(from.size());
  // A note moved onto the place of one in the list: the newer entry stays.
  for (size_t i = 0; i < paths.size(); ++i)
    paths.erase(std::remove(paths.begin() + long(i) + 1, paths.end(), paths[i]), paths.end());
}

void CRecentNotes::Removed(const std::string& notePath) {
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [&](const std::string& path) { return PathLeadsTo(notePath, path); }),
              paths.end());
}

void CRecentNotes::Load(const Json::Value& list) {
  paths.clear();
  if (!list.isArray()) return;
  for (const auto& item : list)
    if (item.isString() && !item.asString().empty() && item.asString()[0] == '/' && paths.size() < capacity &&
        std::find(paths.begin(), paths.end(), item.asString()) == paths.end())
      paths.push_back(item.asString());
}

Json::Value CRecentNotes::Save() const {
  Json::Value list(Json::arrayValue);
  for (const auto& path : paths) list.append(path);
  return list;
}
