#pragma once

#include <glibmm/ustring.h>

#include <string>
#include <vector>

// Plain rules of the note tree, kept free of widgets so they can be
// checked without a display.

// Dot files and dot folders (".images" among them) stay out of the tree.
bool IsHiddenName(const std::string& name);

// A file is a note when the first ".md" in its name ends the name;
// `stem` then receives the name without it.
bool IsNoteName(const std::string& name, std::string* stem = nullptr);

// The file name of the note a typed name makes: a typed ".md" ending is
// the extension, so "Plan" and "Plan.md" both make "Plan.md". Empty when
// that file would not count as a note ("a.md.md", "x.mdx.md").
std::string NoteFileName(const std::string& typed);

// The key a row sorts by: its order key when it has one, else its name.
const Glib::ustring& SortKey(const Glib::ustring& order, const Glib::ustring& name);

// Collation of two sort keys; never 0, so equal keys have no fixed order.
int CompareSortKeys(const Glib::ustring& a, const Glib::ustring& b);

// One entry of a folder as the sidebar lists it.
struct SLevelEntry {
  std::string name;   // a folder's name, a note's without ".md"
  std::string order;  // its "xattr::qlorder", empty when absent
  bool folder = false;
  bool expanded = false;  // a folder's stored expansion
};

// Puts a level's entries in the order CompareSortKeys gives their sort
// keys, building each entry's key once: a folder of thousands is sorted
// in memory, never row by row in the tree's model.
void SortLevel(std::vector<SLevelEntry>& entries);

// True when the note path `target` lies at or below the row path `row`.
// A folder /Work contains /Work/x.md but not /Workshop/x.md.
bool PathLeadsTo(const std::string& row, const std::string& target);

// A name the user may give to a note or folder: not empty and without "/".
bool IsUsableName(const std::string& name);
