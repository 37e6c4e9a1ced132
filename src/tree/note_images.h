#pragma once

#include <string>
#include <vector>

// Pictures a note shows from the ".images" folder beside it (pasted and
// dropped images are kept there), and carrying them along when the note
// moves to another folder. Plain file work, without widgets.
namespace note_images {

// The names, below ".images", of the pictures that the note's text links
// there: targets of links and images and of reference definitions, which
// begin with ".images/" (or "./.images/"), percent-decoded as the editor
// decodes them. Each name once, in order of first appearance; a name that
// would lead out of ".images" is left out.
std::vector<std::string> LinkedNames(const std::string& text);

enum class ECarry {
  COPIED,   // copied into the destination
  PRESENT,  // the destination has the same bytes already
  KEPT,     // the destination has other bytes under that name: left as it is
  MISSING,  // the source has no such picture either
  FAILED,   // the copy failed; see `error`
};

struct SCarried {
  std::string name;
  ECarry result;
  std::string error;
};

// Copies each picture that `text` links from `from`/.images into
// `to`/.images (both absolute folders), making that folder when needed.
// An existing picture is never replaced, and the originals stay, since
// other notes in `from` may show them. Nothing when the folders are one.
std::vector<SCarried> Carry(const std::string& text, const std::string& from, const std::string& to);

}  // namespace note_images
