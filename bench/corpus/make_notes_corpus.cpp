// Writes a seeded base of notes for benchmarks: nested folders, headings,
// lists, links between notes (relative, from the root, percent-encoded),
// accented and CJK text, code, and drawings stored as real storage links.
// Every run with the same count and seed writes the same bytes.
//
//   make-notes-corpus COUNT DIR [SEED]
//
// Three notes hold the rare word "quokkafjord"; note i holds "zq<i>x".

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ink/drawing_payload.h"

namespace {

// Pool for Sentence; only a first byte from 'a' to 'z' is capitalised, so words like "Zürich" or
// "Škoda" keep their first letter as written.
const char* const kWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "on", "was", "by", "this", "be",
    "are", "from", "or", "at", "an", "have", "not", "which", "but", "they", "their", "we", "can", "all",
    "meeting", "project", "design", "review", "budget", "garden", "lecture", "physics", "history", "recipe",
    "travel", "notes", "draft", "summary", "question", "answer", "idea", "plan", "schedule", "report",
    "library", "window", "editor", "pencil", "sketch", "diagram", "theorem", "proof", "lemma", "vector",
    "matrix", "energy", "river", "mountain", "harbour", "market", "letter", "chapter", "figure", "table",
    "morning", "evening", "weekend", "monday", "friday", "deadline", "release", "feature", "bug", "test",
    "customer", "invoice", "contract", "research", "experiment", "sample", "result", "analysis", "model",
    "café", "naïve", "résumé", "Zürich", "façade", "crème", "brûlée", "São", "Paulo", "Ångström", "Škoda",
    "Dvořák", "jalapeño", "piñata", "Æsop", "Straße", "Gödel", "Erdős", "Kraków", "Montréal", "über",
};
const char* const kCjk[] = {
    "日本語のテキストを書きました。", "東京で会議のメモを取る。", "中文笔记和数据库索引。", "明日の予定を確認する。",
    "图书馆里有很多书。", "한국어 메모를 남깁니다.", "検索エンジンの設計について。", "学習ノートの要約。",
};
const char* const kTitles[] = {"Plans", "Ideas", "Journal", "Reading", "Café visits", "Lectures", "Recipes",
                               "Trips", "Work log", "Research", "日本語メモ", "Projects", "Sketches", "Über"};

// Shared by every Pick and seeded once in main, so the order of draws alone fixes the output;
// reordering any Pick call changes every later note.
std::mt19937 rng;

// Uniform over [0, n - 1]; callers pass n of at least 1.
size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

template <size_t N>
const char* Pick(const char* const (&list)[N]) {
  return list[Pick(N)];
}

// Leading slash, no trailing one; e.g. i = 25 gives "/Area 5/Topic 2" and, since (25 / 7) % 3 ==
// 0, "/Sub 0" is added.
std::string Folder(size_t i) {
  std::string folder = "/Area " + std::to_string(i % 10) + "/Topic " + std::to_string((i / 10) % 12);
  if ((i / 7) % 3 == 0) folder += "/Sub " + std::to_string((i / 120) % 5);
  return folder;
}

// Zero-padded to five digits and titled by i % 14, e.g. i = 3 gives "Reading 00003.md".
std::string NoteName(size_t i) {
  char number[16];
  std::snprintf(number, sizeof number, "%05zu", i);
  return std::string(kTitles[i % (sizeof kTitles / sizeof *kTitles)]) + " " + number + ".md";
}

std::string NotePath(size_t i) { return Folder(i) + "/" + NoteName(i); }

// Only spaces become "%20"; UTF-8 bytes and other characters pass through unchanged.
std::string Encoded(const std::string& path) {
  std::string out;
  for (char c : path) out += c == ' ' ? std::string("%20") : std::string(1, c);
  return out;
}

// A relative link from note `from` to note `to`.
std::string Relative(size_t from, size_t to) {
  // Climbs one "../" per slash in the source folder back to DIR, then descends to the target
  // without its leading slash; from = 0 ("/Area 0/Topic 0/Sub 0") gives "../../../" + target.
  const std::string source = Folder(from), target = NotePath(to);
  std::string up;
  for (char c : source)
    if (c == '/') up += "../";
  return up + target.substr(1);
}

// One to five strokes of 20 to 119 points with widths 1.5 to 3.4; x and y carry over between
// strokes, clamped inside the 400 x 200 canvas.
std::string Drawing() {
  std::vector<CStroke> strokes(1 + Pick(5));
  float x = 20, y = 20;
  for (CStroke& stroke : strokes) {
    stroke.color[0] = float(Pick(100)) / 100;
    stroke.color[3] = 1;
    const size_t points = 20 + Pick(100);
    float angle = float(Pick(628)) / 100;
    for (size_t p = 0; p < points; ++p) {
      angle += (float(Pick(100)) - 50) / 200;
      x = std::fmin(380, std::fmax(2, x + 3 * std::cos(angle)));
      y = std::fmin(180, std::fmax(2, y + 3 * std::sin(angle)));
      stroke.Append(x, y, 1.5f + float(Pick(20)) / 10);
    }
  }
  return "![](ql:" + EncodeDrawingPayload(400, 200, strokes) + ")";
}

std::string Sentence() {
  std::string s;
  const size_t n = 6 + Pick(14);
  for (size_t w = 0; w < n; ++w) {
    std::string word = Pick(kWords);
    if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = char(word[0] - 32);
    s += (w ? " " : "") + word;
  }
  return s + ".";
}

// The note grows until it reaches 2000 to 9999 bytes, so the last block may overshoot. The rare
// word goes where i % third == 7 % third: count 30 gives notes 7, 17 and 27, but a count below 6
// makes third 1 and puts it in every note.
std::string Note(size_t i, size_t count) {
  std::string text = "# " + NoteName(i).substr(0, NoteName(i).size() - 3) + "\n\n";
  const size_t target = 2000 + Pick(8000);
  const size_t third = count / 3 ? count / 3 : 1;
  if (i % third == 7 % third) text += "A rare word: quokkafjord.\n\n";
  text += "Reference zq" + std::to_string(i) + "x.\n\n";
  while (text.size() < target) {
    switch (Pick(10)) {
      case 0:
        text += "## " + Sentence() + "\n\n";
        break;
      case 1:
        for (size_t k = 0, n = 2 + Pick(4); k < n; ++k)
          text += std::string(Pick(2) ? "- [ ] " : "- [x] ") + Sentence() + "\n";
        text += "\n";
        break;
      case 2: {
        // May pick i itself, giving a link from a note to itself.
        const size_t other = Pick(count);
        switch (Pick(3)) {
          case 0:
            text += "See [" + NoteName(other) + "](" + Encoded(Relative(i, other)) + ").\n\n";
            break;
          case 1:
            text += "Also [this](" + Encoded(NotePath(other)) + ") and [that](<" + NotePath(other) + ">).\n\n";
            break;
          default:
            text += "Link: [web](https://example.org/" + std::to_string(other) + ")\n\n";
        }
        break;
      }
      case 3:
        text += std::string(Pick(kCjk)) + Pick(kCjk) + "\n\n";
        break;
      case 4:
        // Only every third note holds drawings; otherwise nothing is added and the loop draws
        // again.
        if (i % 3 == 0) text += Drawing() + "\n\n";
        break;
      case 5:
        text += "```python\nfor item in range(" + std::to_string(Pick(99)) + "):\n    print(item)\n```\n\n";
        break;
      default:
        text += Sentence() + " " + Sentence() + " " + Sentence() + "\n\n";
    }
  }
  return text;
}

// Each prefix up to a slash is made before the full path; the search starts at 1 so an absolute
// DIR does not try "". mkdir failures are ignored, so folders shared by several notes are simply
// made again.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
  mkdir(path.c_str(), 0755);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s COUNT DIR [SEED]\n", argv[0]);
    return 2;
  }
  const size_t count = std::strtoul(argv[1], nullptr, 10);
  const std::string dir = argv[2];
  // Default seed 42 when none is given.
  rng.seed(argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : 42u);
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    // Folder paths start with '/', so DIR is expected without a trailing slash.
    MakeFolders(dir + Folder(i));
    const std::string text = Note(i, count);
    FILE* file = std::fopen((dir + NotePath(i)).c_str(), "wb");
    // Any failed open, short write or failed close stops the run with status 1.
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "Error: cannot write %s%s\n", dir.c_str(), NotePath(i).c_str());
      return 1;
    }
    bytes += text.size();
  }
  std::printf("%zu notes, %.1f MB in %s\n", count, double(bytes) / 1e6, dir.c_str());
  return 0;
}
