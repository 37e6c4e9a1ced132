#pragma once

#include <json/json.h>

#include <string>
#include <vector>

// The notes opened last, newest first, as the quick switcher offers them.
// They follow renames and moves and leave with deletes; the list is kept
// in the configuration.
class CRecentNotes {
public:
  explicit CRecentNotes(size_t capacity = 20) : capacity(capacity) {}

  // A note opened: it goes to the front.
  void Opened(const std::string& notePath);
  // A note or folder renamed or moved: the notes at or below it follow.
  void Moved(const std::string& from, const std::string& to);
  // A note or folder gone: the notes at or below it leave.
  void Removed(const std::string& notePath);
  const std::vector<std::string>& Paths() const { return paths; }

  // Read from and written to a JSON array of note paths.
  void Load(const Json::Value& list);
  Json::Value Save() const;

private:
  size_t capacity;
  std::vector<std::string> paths;
};
