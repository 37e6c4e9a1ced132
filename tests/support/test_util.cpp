/*
 * Shared test helpers: a temporary directory that removes itself, whole-file reads and writes as
 * raw bytes, an existence check, a directory listing and a scratch home for the whole process.
 * Binary mode means no line endings are translated on either side.
 */
#include "support/test_util.h"

#include <dirent.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  // g_dir_make_tmp fills in the XXXXXX with a unique suffix and returns newly allocated memory, so
  // the path is copied into dir before it is freed.
  gchar* made = g_dir_make_tmp("quillon-test-XXXXXX", nullptr);
  if (!made) throw std::runtime_error("cannot create a temporary directory");
  dir = made;
  g_free(made);
}

TempDir::~TempDir() {
  std::string command = "rm -rf '" + dir + "'";
  if (system(command.c_str()) != 0) {
    // Leaving a stray temporary directory is harmless.
  }
}

bool ReadFileText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::string ReadFileText(const std::string& path) {
  std::string text;
  // A missing or unreadable file gives an empty string, the same as an empty file.
  ReadFileText(path, text);
  return text;
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void LinkResources(const TempDir& dir) {
  // The three commands are chained with &&, so a failed link stops the rest; ASSERT_EQ in a void
  // function returns from it on failure.
  ASSERT_EQ(system(("ln -s '" QL_SOURCE_DIR "/data' '" + dir / "data" + "' && ln -s '" QL_SOURCE_DIR
                    "/sourceview' '" + dir / "sourceview" + "' && mkdir -p '" + dir / "notesbase" + "'")
                       .c_str()),
            0);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && std::string(e->d_name) != "config.json") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::string& UseScratchHome() {
  // Function-local statics: the lambda runs only on the first call, so the environment is set once
  // and every later call returns the same path.
  static TempDir home;
  static const std::string data = [] {
    const std::string path = home / "data";
    g_mkdir_with_parents(path.c_str(), 0700);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    // The windows' search indexes too.
    const std::string cache = home / "cache";
    g_mkdir_with_parents(cache.c_str(), 0700);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    return path;
  }();
  return data;
}
