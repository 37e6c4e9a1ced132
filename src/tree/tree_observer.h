#pragma once

#include <string>

// Told of every change the note tree makes on disk, after it worked (a
// search index keeps itself true with it). Paths are note paths.
class CTreeObserver {
public:
  virtual ~CTreeObserver() = default;

  virtual void NoteCreated(const std::string& notePath) = 0;
  // A note or a folder, with everything in it, renamed or moved.
  virtual void EntryMoved(const std::string& from, const std::string& to) = 0;
  // A note or a folder, with everything in it, deleted or trashed.
  virtual void EntryRemoved(const std::string& notePath) = 0;
};
