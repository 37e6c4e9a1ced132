#pragma once

#include <string>

// How a clicked link target is interpreted.
namespace note_link {

// The URI scheme of `target`, or "" when it has none.
std::string Scheme(const std::string& target);

// Resolves a target against the folder of the open note, or against the
// root when it begins with "/". Both are paths in a tree whose root is the
// notes base, so the result always begins with "/" and ".." never climbs
// above the root.
std::string Resolve(const std::string& openNotePath, const std::string& target);

// Whether a target's ".." steps climb above the root of the notes base,
// that is, the link means a file outside it.
bool LeavesBase(const std::string& openNotePath, const std::string& target);

// What a link leads to, as a click and the backlinks of the index both
// read it.
struct STarget {
  enum EKind {
    kNothing,  // empty, or only a "#fragment" of the same note
    kUri,      // has a scheme: the desktop shows it
    kNote,     // `path` is a note path inside the base
    kOutside,  // climbs out of the base: never opened
  };
  EKind kind = kNothing;
  std::string path;  // kNote: the note path; kUri: the target itself
};

// A target written in the note at `openNotePath`: a fragment ("#...") is
// dropped, percent escapes are decoded ("My%20Note.md" is "My Note.md"),
// then the path is resolved as Resolve does.
STarget Interpret(const std::string& openNotePath, const std::string& target);

}  // namespace note_link
