// PDF export never fails on what a note holds: every shipped note, the
// scripts and signs people write, and characters no installed font has.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/main_window.h"
#include "app/note_export.h"
#include "app/pdf_fonts.h"
#include "document/document_format.h"
#include "ink/drawing_model.h"
#include "support/gui_util.h"
#include "support/test_util.h"

namespace {

std::string Output(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, nullptr,
                    nullptr))
    return "";
  std::string result = out ? out : "";
  g_free(out);
  return result;
}

int PictureCount(const std::string& pdf) {
  std::istringstream rows(Output({"pdfimages", "-list", pdf}));
  int pictures = 0;
  for (std::string row; std::getline(rows, row);) {
    std::istringstream fields(row);
    std::string page, number, type;
    if (fields >> page >> number >> type && type == "image") ++pictures;
  }
  return pictures;
}

std::string DrawingLink() {
  CDrawingModel drawing;
  drawing.Resize(120, 60, 0, 0);
  CStroke stroke;
  stroke.color[3] = 1;
  for (int i = 0; i < 20; ++i) stroke.Append(10.0f + 5 * i, 10.0f + 2 * i, 3.0f);
  drawing.AddStroke(stroke, true, 0, 0);
  return drawing.Serialize();
}

// Notes opened in a real window, their portable text exported to PDF
// side by side, as the window's own export does one at a time.
class PdfExportTest : public ::testing::Test {
protected:
  TempDir dir;
  DevelTree tree{dir.path()};
  TempDir out;
  std::unique_ptr<CMainWindow> window;

  struct SRun {
    std::string note;
    std::string pdf;
    std::unique_ptr<CNoteExport> exporter;
  };
  std::vector<SRun> runs;

  void SetUp() override {
    tree.WriteConfig(R"({"active_document": ""})");
    ::testing::internal::CaptureStdout();
    window = std::make_unique<CMainWindow>(TestApplication());
    RunUntil([&] { return !window->FirstOpenPending(); });
    ::testing::internal::GetCapturedStdout();
  }

  // Opens the note and starts its export to out/<name>.pdf.
  void Start(const std::string& notePath, const std::string& name) {
    ::testing::internal::CaptureStdout();
    bool opened = window->OpenDocument(notePath);
    RunUntilIdle();
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << notePath;
    auto buffer = window->Notebook().SourceBuffer();
    std::string text = SerializeNote(buffer, buffer->begin(), buffer->end(), true);
    SRun run{notePath, out / (name + ".pdf"), std::make_unique<CNoteExport>()};
    run.exporter->Export(text, ExportTarget(run.pdf, true), window->Notebook().DocumentDirectory());
    runs.push_back(std::move(run));
  }

  void WaitForAll() {
    ::testing::internal::CaptureStdout();
    RunUntil(
        [&] {
          for (const auto& run : runs)
            if (run.exporter->Running()) return false;
          return true;
        },
        240000);
    ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(PdfExportTest, EveryShippedNoteExports) {
  ASSERT_EQ(system(("cp -r '" QL_SOURCE_DIR "/examples/.' '" + tree.Notes() + "'").c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> notes = {
      {"/Welcome.md", "Welcome to Quillon"}, {"/Tour.md", "A Tour of Markdown"},
      {"/Checklist.md", "Things to Try"},     {"/Sketches.md", "Sketches"},
      {"/Projects/Garden.md", "Garden Plan"}, {"/Projects/Ideas.md", "Ideas"}};
  for (size_t i = 0; i < notes.size(); ++i) Start(notes[i].first, "note" + std::to_string(i));
  WaitForAll();
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(notes[i].first);
    const SRun& run = runs[i];
    EXPECT_EQ(run.exporter->Bar().get_message_type(), Gtk::MESSAGE_INFO) << run.exporter->Message();
    ASSERT_EQ(ReadFileText(run.pdf).rfind("%PDF-", 0), 0u) << run.exporter->Message();
    EXPECT_NE(Output({"pdftotext", run.pdf, "-"}).find(notes[i].second), std::string::npos);
  }
  // The tour's strikeout came through: its words are there.
  EXPECT_NE(Output({"pdftotext", runs[1].pdf, "-"}).find("struck out"), std::string::npos);
  // The welcome note's picture and the sketches' two drawings.
  EXPECT_EQ(PictureCount(runs[0].pdf), 2);
  EXPECT_EQ(PictureCount(runs[3].pdf), 2);
}

TEST_F(PdfExportTest, SignsAccentsAndOtherScriptsReachThePdf) {
  const std::vector<std::string> characters = {
      "→", "←", "⇒", "↔", "✓", "✔", "✗", "☐", "☑", "é", "è", "ñ", "ü", "Å", "ç", "ø", "ß", "œ",
      "α", "β", "Ω", "λ", "Я", "ж", "Щ", "ё", "€", "…", "—", "“", "”", "½", "°", "±"};
  std::string line;
  for (const auto& c : characters) line += c + " ";
  WriteFileText(tree.Notes("/signs.md"), "# Signs → ✓\n\n" + line + "\n\nCafé naïve Ἀθῆναι Москва ~~gone away~~\n\n" +
                                            "- [ ] open ✗\n- [x] done ✓\n\n`code → ✓`\n\n```c\nint x; // → ✓\n```\n\n" +
                                            DrawingLink() + "\n");
  Start("/signs.md", "signs");
  WaitForAll();
  const SRun& run = runs[0];
  ASSERT_EQ(ReadFileText(run.pdf).rfind("%PDF-", 0), 0u) << run.exporter->Message();
  EXPECT_EQ(run.exporter->Bar().get_message_type(), Gtk::MESSAGE_INFO) << run.exporter->Message();
  std::string text = Output({"pdftotext", run.pdf, "-"});
  for (const auto& c : characters) EXPECT_NE(text.find(c), std::string::npos) << c << " in " << text;
  for (const char* words : {"Café naïve", "Ἀθῆναι", "Москва", "gone away", "open ✗", "done ✓", "code → ✓", "// → ✓"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;
  EXPECT_EQ(PictureCount(run.pdf), 1);
}

// No installed font has CJK or colour emoji here: the PDF is made all the
// same and the window names what it leaves out.
TEST_F(PdfExportTest, CharactersWithoutAFontAreNamedAndTheRestExports) {
  // A heading of nothing but such characters, and one with U+FFFD,
  // which lualatex refuses in the PDF's outline.
  WriteFileText(tree.Notes("/cjk.md"),
                "# 日本語のノート\n\nKanji 漢字 and a brain 🧠, then plain words.\n\n## Broken \uFFFD byte\n");
  Start("/cjk.md", "cjk");
  WaitForAll();
  const SRun& run = runs[0];
  ASSERT_EQ(ReadFileText(run.pdf).rfind("%PDF-", 0), 0u) << run.exporter->Message();
  EXPECT_NE(Output({"pdftotext", run.pdf, "-"}).find("then plain words"), std::string::npos);
  std::string message = run.exporter->Message();
  EXPECT_EQ(run.exporter->Bar().get_message_type(), Gtk::MESSAGE_WARNING) << message;
  EXPECT_NE(message.find("Exported to " + run.pdf), std::string::npos) << message;
  for (const char* named : {"漢 (U+6F22)", "字 (U+5B57)", "日 (U+65E5)", "の (U+306E)", "🧠 (U+1F9E0)"})
    EXPECT_NE(message.find(named), std::string::npos) << named << " in " << message;
  // Named once, though the heading and the text both use some.
  EXPECT_EQ(message.find("(U+306E)"), message.rfind("(U+306E)")) << message;
}

TEST(MissingCharactersTest, ReadsPandocsWarningsOnceEach) {
  const std::string log =
      "[WARNING] Missing character: There is no 漢 (U+6F22) (U+6F22) in font [DejaVuSans.ttf]:mode=node;s\n"
      "[WARNING] Could not fetch resource 'x.png'\n"
      "[WARNING] Missing character: There is no 🧠 (U+1F9E0) (U+1F9E0) in font [DejaVuSans.ttf]:mode=nod\n"
      "[WARNING] Missing character: There is no 漢 (U+6F22) (U+6F22) in font [DejaVuSans-Bold.ttf]:mode=\n"
      "[WARNING] Missing character: There is no ( (U+0028) in font [x]\n"
      "[WARNING] Missing character: There is no broken line\n"
      "(U+1234) on the next\n";
  // Already known ones are not repeated.
  std::vector<SMissingCharacter> found = {{"🧠", "U+1F9E0"}};
  AddMissingCharacters(log, found);
  std::vector<SMissingCharacter> expected = {{"🧠", "U+1F9E0"}, {"漢", "U+6F22"}, {"(", "U+0028"}};
  EXPECT_EQ(found, expected);
  found.clear();
  AddMissingCharacters("[WARNING] Some other warning\n", found);
  EXPECT_TRUE(found.empty());
}

// What no installed face has becomes "▯" before lualatex sees it, and is
// named; what the faces have, bold and code included, is left.
TEST(PdfFontsTest, StandsInForWhatNoFaceHas) {
  CPdfFonts fonts;
  ASSERT_FALSE(fonts.Arguments().empty());
  if (fonts.Arguments().size() == 1) GTEST_SKIP() << "no DejaVu fonts installed";
  std::vector<SMissingCharacter> missing;
  EXPECT_EQ(fonts.StandIn("# 漢字 → ✓ Ωж\n`🧠`\n", missing), "# ▯▯ → ✓ Ωж\n`▯`\n");
  std::vector<SMissingCharacter> expected = {{"漢", "U+6F22"}, {"字", "U+5B57"}, {"🧠", "U+1F9E0"}};
  EXPECT_EQ(missing, expected);
  missing.clear();
  EXPECT_EQ(fonts.StandIn("plain\ttext\n", missing), "plain\ttext\n");
  EXPECT_EQ(fonts.StandIn("# A \uFFFD here\n", missing), "# A ▯ here\n");
  EXPECT_TRUE(missing.empty());
}

}  // namespace
