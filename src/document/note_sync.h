#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

// Keeping the open note and its file on disk in step when other programs
// (a sync tool, git) change the file behind the editor's back.
namespace note_sync {

// What tells one version of a file from another without reading it.
struct SFileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long mtime_ns = 0;

  bool operator==(const SFileIdentity& other) const;
  bool operator!=(const SFileIdentity& other) const { return !(*this == other); }
};

// The identity of the file at `path`, following links; not `exists` when
// there is none.
SFileIdentity ReadIdentity(const std::string& path);
SFileIdentity IdentityOf(int fd);
// Reads the whole file at `path`, with the identity of the file read.
bool ReadFile(const std::string& path, std::string& bytes, SFileIdentity& identity);

// What the note's file holds, against what the editor knows of it.
enum class EDisk {
  kKnown,        // the version last read or written: the same file, or new bytes equal to its
  kEditorsText,  // another version, holding exactly the editor's text
  kOther,        // another version
  kGone,         // no file
};

// Another file than the known one stands at the note's name (a `touch`, a
// checkout, a sync tool's rename), holding `diskBytes`, or nothing readable
// when null. `synced` is what the editor last read or wrote (null when
// unknown); `editorText` gives the editor's text, asked for only when needed.
EDisk CompareBytes(const std::string* diskBytes, const std::string* synced,
                   const std::function<const std::string&()>& editorText);

enum class EAction {
  kNothing,   // leave editor and disk as they are
  kWrite,     // write the editor's text to the note
  kReload,    // read the note into the editor again; write nothing
  kConflict,  // keep both: the editor's text goes to a conflict copy
};

// `disk` is what the note's file holds; `editorChanged` whether the
// editor's text differs from what was last read or written. `saving` when
// the editor is about to save, not when only a change on disk was reported.
EAction Decide(EDisk disk, bool editorChanged, bool saving);

// The note path of the conflict copy of `notePath` made at local time
// `when`: "/a/Idea.md" becomes "/a/Idea (conflict 2026-01-31 09.05).md".
// `attempt` > 1 adds a number for when that name is taken. The note's name
// is shortened, by whole characters, so that the copy's file name is at
// most `longestName` bytes.
std::string ConflictNotePath(const std::string& notePath, const std::tm& when, int attempt = 1,
                             size_t longestName = 255);

}  // namespace note_sync
