#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "index/index_database.h"

// Brings an index in line with the notes on disk: compares each note's
// size, modification time and inode with what the index holds and reads
// only the notes that differ; notes no longer on disk leave it.
class CIndexUpdater {
public:
  CIndexUpdater(CIndexDatabase& db, std::string base);

  // While notes are read: how many of how many. Called after each note.
  std::function<void(size_t done, size_t total)> on_progress;
  // Each folder before it is read (see CNoteScanner::on_folder).
  std::function<void(const std::string&)> on_folder;
  // Set from another thread to end a long update early; what was read
  // so far stays.
  const std::atomic<bool>* stop = nullptr;

  // Updates the notes at or below the note path `from` ("" for the whole
  // base), present or gone. Returns the note paths added, changed or
  // removed.
  std::vector<std::string> Update(const std::string& from = "");

  // Reads one note file as the index keeps it. False when it cannot be read.
  static bool ReadNote(const std::string& file, std::string& text, SNoteStamp& stamp);

private:
  CIndexDatabase& db;
  std::string base;
};
