// The German catalogue against the messages of the sources: complete, not
// fuzzy, not stale, with the placeholders, markup and mnemonics each
// message needs; and po/quillon.pot as the build extracts it today.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace {

// One PO entry: translations holds the msgstr strings in file order, one per msgstr or msgstr[n]
// line, and fuzzy comes from a "#," flag line.
struct SEntry {
  std::string context, id, plural;
  std::vector<std::string> translations;
  bool fuzzy = false;
};

// A PO string literal's contents, unescaped.
std::string Unquoted(const std::string& literal) {
  // The first and last characters are dropped unchecked as the quotes; after a backslash, n and t
  // become newline and tab, and any other character stands for itself, so \" gives a quote.
  std::string out;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    // A backslash just before the closing quote has no escaped character and is copied as it is.
    if (c == '\\' && i + 2 < literal.size()) {
      char e = literal[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += c;
    }
  }
  return out;
}

// Parses line by line: a blank line ends an entry, target is the string that continuation lines
// extend, and every keyword other than msgctxt, msgid and msgid_plural is taken as one more
// msgstr.
std::vector<SEntry> ReadPo(const std::string& path) {
  std::vector<SEntry> entries;
  std::istringstream in(ReadFileText(path));
  SEntry entry;
  std::string* target = nullptr;
  bool any = false;
  auto flush = [&]() {
    // any keeps comment-only blocks out, and the empty-id check drops the header entry.
    if (any && !entry.id.empty()) entries.push_back(entry);
    entry = SEntry();
    target = nullptr;
    any = false;
  };
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) {
      flush();
    } else if (line.rfind("#~", 0) == 0) {
      continue;  // obsolete
    } else if (line.rfind("#,", 0) == 0) {
      entry.fuzzy = entry.fuzzy || line.find("fuzzy") != std::string::npos;
    } else if (line[0] == '#') {
      continue;
    } else if (line[0] == '"') {
      // A continuation line before any keyword has no target and is ignored.
      if (target) *target += Unquoted(line);
    } else {
      const size_t space = line.find(' ');
      const std::string key = line.substr(0, space), value = Unquoted(line.substr(space + 1));
      any = true;
      if (key == "msgctxt") {
        target = &entry.context;
      } else if (key == "msgid") {
        target = &entry.id;
      } else if (key == "msgid_plural") {
        target = &entry.plural;
      } else {
        entry.translations.emplace_back();
        target = &entry.translations.back();
      }
      *target = value;
    }
  }
  flush();
  return entries;
}

// Context and plural are joined in with control characters, so one msgid in two contexts, or with
// and without a plural, gives two keys.
std::string Key(const SEntry& e) { return e.context + "\x04" + e.id + "\x01" + e.plural; }

// Each match is counted in a multiset; a mnemonic such as "_O" is stored only as "_", so a
// translation may underline another letter but needs as many mnemonics.
std::multiset<std::string> Marks(const std::string& text) {
  // Placeholders, markup tags and mnemonic underscores.
  static const std::regex mark(R"(%[0-9]|</?[a-z]+>|_[^ _])");
  std::multiset<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), mark); it != std::sregex_iterator(); ++it) {
    std::string m = it->str();
    found.insert(m[0] == '_' ? "_" : m);
  }
  return found;
}

const std::string kPot = QL_BUILD_POT, kPoDir = QL_PO_DIR;

}  // namespace

TEST(TranslationCatalogueTest, GermanTranslatesEveryMessageOfTheSources) {
  const std::vector<SEntry> pot = ReadPo(kPot), de = ReadPo(kPoDir + "/de.po");
  // Keeps an empty or wrongly built template from passing the loop below with nothing checked.
  ASSERT_GT(pot.size(), 100u) << kPot;
  std::map<std::string, SEntry> german;
  for (const SEntry& e : de) german[Key(e)] = e;
  std::set<std::string> wanted;
  for (const SEntry& e : pot) {
    wanted.insert(Key(e));
    auto found = german.find(Key(e));
    if (found == german.end()) {
      ADD_FAILURE() << "not in de.po: " << e.id;
      continue;
    }
    const SEntry& t = found->second;
    EXPECT_FALSE(t.fuzzy) << "fuzzy: " << e.id;
    // A plural entry needs exactly two forms, a plain one exactly one.
    EXPECT_EQ(t.translations.size(), e.plural.empty() ? 1u : 2u) << e.id;
    for (const std::string& text : t.translations) {
      EXPECT_FALSE(text.empty()) << "untranslated: " << e.id;
      // The plural's singular may drop the number ("ein Strich"), never a tag.
      std::multiset<std::string> need = Marks(e.plural.empty() ? e.id : e.plural), have = Marks(text);
      EXPECT_EQ(have, need) << e.id << " -> " << text;
    }
  }
  // The other direction: any German entry whose key the template lacks is stale.
  for (const SEntry& e : de) EXPECT_TRUE(wanted.count(Key(e))) << "no longer in the sources: " << e.id;
}

TEST(TranslationCatalogueTest, MsgfmtFindsNothingFuzzyOrUntranslated) {
  // The path is single-quoted for the shell, and stderr is merged in because msgfmt writes its
  // statistics there.
  const std::string command = "msgfmt --check --statistics -o /dev/null '" + kPoDir + "/de.po' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string report;
  char chunk[512];
  while (size_t n = fread(chunk, 1, sizeof chunk, out)) report.append(chunk, n);
  EXPECT_EQ(pclose(out), 0) << report;
  // The checks below assume msgfmt names fuzzy and untranslated counts only when they are not
  // zero.
  EXPECT_NE(report.find(" translated messages."), std::string::npos) << report;
  EXPECT_EQ(report.find("fuzzy"), std::string::npos) << report;
  EXPECT_EQ(report.find("untranslated"), std::string::npos) << report;
}

TEST(TranslationCatalogueTest, TheTemplateInTheTreeMatchesTheSources) {
  std::set<std::string> built, kept;
  for (const SEntry& e : ReadPo(kPot)) built.insert(Key(e));
  for (const SEntry& e : ReadPo(kPoDir + "/quillon.pot")) kept.insert(Key(e));
  // Only the entry keys are compared, so order, comments and translations in the kept template do
  // not matter.
  EXPECT_EQ(kept, built) << "po/quillon.pot is out of date: run `make update-po` in the build";
}
