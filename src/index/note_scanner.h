#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "index/index_database.h"

// Finds the notes of a base as the note tree does: ".md" files in every
// folder that is not hidden, symbolic links followed (each folder once).
class CNoteScanner {
public:
  explicit CNoteScanner(std::string base) : base(std::move(base)) {}

  // Called with the note path of each folder before its entries are read
  // ("" for the base itself). Without it, folders are read by several
  // threads at once.
  std::function<void(const std::string&)> on_folder;

  // The notes at or below the note path `from` ("" for the whole base):
  // a folder is walked, a note file gives itself, anything else nothing.
  std::vector<std::pair<std::string, SNoteStamp>> Scan(const std::string& from = "") const;

  // The stamp of one file; false when it cannot be read.
  static bool Stamp(const std::string& file, SNoteStamp& stamp);

private:
  std::string base;
};
