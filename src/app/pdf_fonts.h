#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

// A character the PDF's fonts lack, as "漢" and "U+6F22".
struct SMissingCharacter {
  std::string text;
  std::string code;
  bool operator==(const SMissingCharacter& other) const { return text == other.text && code == other.code; }
};

// The fonts of PDF export. It goes through lualatex, which reads the note
// as Unicode, with the DejaVu fonts, which cover Latin, Greek, Cyrillic,
// arrows and ticks. They are found through fontconfig and given to
// fontspec by file, so no font name database has to be built first.
// Without DejaVu the engine's own fonts serve.
class CPdfFonts {
public:
  CPdfFonts();
  ~CPdfFonts();
  CPdfFonts(const CPdfFonts&) = delete;
  CPdfFonts& operator=(const CPdfFonts&) = delete;

  // Pandoc's arguments that choose the engine and the fonts.
  const std::vector<std::string>& Arguments() const { return arguments; }
  // `text` with every character that none of the fonts has replaced by
  // "▯", which they have: lualatex would drop such a character, and
  // stops with "no glyphs in the subset" when a face ends up with none
  // of its own (a heading all in Chinese). Adds what it replaced to
  // `missing`. U+FFFD becomes "▯" too: a heading with it stops lualatex.
  std::string StandIn(const std::string& text, std::vector<SMissingCharacter>& missing) const;

private:
  std::vector<std::string> arguments;
  FcCharSet* coverage = nullptr;  // all faces together; null without DejaVu
};

// Every character named in pandoc's warnings `log` ("Missing character:
// There is no 漢 (U+6F22) in font ..."), in `found` once each, in the order
// first named.
void AddMissingCharacters(const std::string& log, std::vector<SMissingCharacter>& found);
