#include "app/pdf_fonts.h"

#include <glib.h>

#include <map>

namespace {

struct SFace {
  std::string folder;
  FcCharSet* charset = nullptr;  // owned by the font set
};

// Lists the installed files of `family` by base name, handing their font
// set to `sets` to keep their charsets alive.
std::map<std::string, SFace> FontFiles(const char* family, std::vector<FcFontSet*>& sets) {
  std::map<std::string, SFace> files;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_CHARSET, nullptr);
  if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
    sets.push_back(set);
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      std::string path = reinterpret_cast<const char*>(file);
      size_t slash = path.rfind('/');
      if (slash == std::string::npos) continue;
      SFace face{path.substr(0, slash + 1)};
      FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &face.charset);
      files.emplace(path.substr(slash + 1), face);
    }
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return files;
}

// U+25AF, a white rectangle, as the tofu a missing glyph shows.
const char kStandIn[] = "\xE2\x96\xAF";

std::string CodeOf(gunichar c) {
  char code[16];
  g_snprintf(code, sizeof code, "U+%04X", c);
  return code;
}

void AddOnce(std::vector<SMissingCharacter>& found, SMissingCharacter c) {
  for (const auto& f : found)
    if (f == c) return;
  found.push_back(std::move(c));
}

}  // namespace

CPdfFonts::CPdfFonts() {
  arguments = {"--pdf-engine=lualatex"};
  std::vector<FcFontSet*> sets;
  std::map<std::string, SFace> sans = FontFiles("DejaVu Sans", sets), mono = FontFiles("DejaVu Sans Mono", sets);
  // "-V <font>=<regular>" with the faces found beside it: fontspec takes
  // the folder and the faces' file names as the font's options.
  auto add = [&](const std::map<std::string, SFace>& files, const char* variable, const char* regular,
                 std::initializer_list<std::pair<const char*, const char*>> faces) {
    auto found = files.find(regular);
    if (found == files.end()) return;
    const std::string& folder = found->second.folder;
    auto cover = [this](const SFace& face) {
      if (!face.charset) return;
      if (!coverage) coverage = FcCharSetCreate();
      FcCharSetMerge(coverage, face.charset, nullptr);
    };
    cover(found->second);
    for (const std::string& arg : {std::string(variable) + "=" + regular, std::string(variable) + "options=Path=" + folder}) {
      arguments.push_back("-V");
      arguments.push_back(arg);
    }
    for (const auto& [option, file] : faces) {
      auto face = files.find(file);
      // A face elsewhere or missing: fontspec makes do with the regular one.
      if (face == files.end() || face->second.folder != folder) continue;
      cover(face->second);
      arguments.push_back("-V");
      arguments.push_back(std::string(variable) + "options=" + option + "=" + file);
    }
  };
  // DejaVu Sans rather than Serif: the serif face lacks the ticks and
  // boxes notes are full of.
  for (const char* variable : {"mainfont", "sansfont"})
    add(sans, variable, "DejaVuSans.ttf",
        {{"BoldFont", "DejaVuSans-Bold.ttf"},
         {"ItalicFont", "DejaVuSans-Oblique.ttf"},
         {"BoldItalicFont", "DejaVuSans-BoldOblique.ttf"}});
  // No oblique for code: DejaVu Sans Mono's oblique lacks the ticks its
  // upright face has, and highlighted comments are set in italics.
  add(mono, "monofont", "DejaVuSansMono.ttf", {{"BoldFont", "DejaVuSansMono-Bold.ttf"}});
  for (FcFontSet* set : sets) FcFontSetDestroy(set);
}

CPdfFonts::~CPdfFonts() {
  if (coverage) FcCharSetDestroy(coverage);
}

std::string CPdfFonts::StandIn(const std::string& text, std::vector<SMissingCharacter>& missing) const {
  if (!coverage || !g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return text;
  std::string result;
  result.reserve(text.size());
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    const char* next = g_utf8_next_char(p);
    gunichar c = g_utf8_get_char(p);
    // Line ends, tabs and the like are no glyphs.
    if (c == 0xFFFD) {
      // The fonts have it, but the PDF's outline (hyperref) refuses it
      // in a heading.
      result += kStandIn;
    } else if (c < 0x80 || FcCharSetHasChar(coverage, c)) {
      result.append(p, size_t(next - p));
    } else {
      AddOnce(missing, {std::string(p, size_t(next - p)), CodeOf(c)});
      result += kStandIn;
    }
    p = next;
  }
  return result;
}

void AddMissingCharacters(const std::string& log, std::vector<SMissingCharacter>& found) {
  static const std::string kKey = "Missing character: There is no ";
  for (size_t at = log.find(kKey); at != std::string::npos; at = log.find(kKey, at)) {
    at += kKey.size();
    size_t code = log.find(" (U+", at);
    size_t line = log.find('\n', at);
    if (code == std::string::npos || (line != std::string::npos && line < code)) continue;
    size_t close = log.find(')', code);
    if (close == std::string::npos || code == at) continue;
    AddOnce(found, {log.substr(at, code - at), log.substr(code + 2, close - code - 2)});
  }
}
