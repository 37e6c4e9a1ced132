#pragma once

#include <glib.h>
#include <glib/gstdio.h>

#include <string>

#include "support/test_util.h"

// A notes base and a cache folder for its index, both temporary.
struct SNotesBase {
  TempDir base;
  TempDir cache;

  // Writes a note, making its folders.
  void Write(const std::string& notePath, const std::string& text) const {
    const std::string file = base.path() + notePath;
    gchar* folder = g_path_get_dirname(file.c_str());
    g_mkdir_with_parents(folder, 0755);
    g_free(folder);
    WriteFileText(file, text);
  }
  std::string File(const std::string& notePath) const { return base.path() + notePath; }
};
