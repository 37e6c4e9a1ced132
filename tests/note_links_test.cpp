/*
 * Tests link finding and resolution on note text, then backlinks through a real index. FindLinks
 * scans Markdown for inline links and reference definitions and skips images, code spans, fences
 * and escaped brackets. LinkedPath turns a target into the base path a click would open, or empty
 * when there is nothing to open. note_search::Backlinks reads the index that CIndexUpdater builds
 * over a temporary notes base; the test shows that it drops a link removed from a note's file even
 * before the index is updated.
 */
#include <gtest/gtest.h>

#include "index/index_database.h"
#include "index/index_updater.h"
#include "index/note_index.h"
#include "index/note_links.h"
#include "index/note_search.h"
#include "support/notes_base.h"

namespace {

// Keeps only the target strings so each case compares with a plain vector; the ranges are checked
// separately below.
std::vector<std::string> Targets(const std::string& text) {
  std::vector<std::string> targets;
  for (const auto& link : note_links::FindLinks(text)) targets.push_back(link.target);
  return targets;
}

}  // namespace

// A link needs its ']' followed directly by '(' and a closing ')', so '[text] (x.md)' and an
// unclosed '(' give nothing. Balanced parentheses stay in the target, while angle brackets and a
// quoted title are stripped. A fence closes only on its own kind of marker, so '```' inside '~~~~'
// does not end it.
TEST(NoteLinks, FindsLinksButNotImagesOrCode) {
  struct {
    const char* text;
    std::vector<std::string> targets;
  } cases[] = {
      {"see [a](a.md) and [b](../b.md)", {"a.md", "../b.md"}},
      {"[with title](c.md \"Title\")", {"c.md"}},
      {"[angle](<My Note.md>)", {"My Note.md"}},
      {"[nested [brackets]](d.md)", {"d.md"}},
      {"[parens](e(1).md)", {"e(1).md"}},
      {"[label]: /Work/Ideas.md \"t\"", {"/Work/Ideas.md"}},
      {"   [label]: f.md", {"f.md"}},
      {"![image](pic.png) ![](ql:12,eJx=)", {}},
      {"`[code](x.md)` but [real](y.md)", {"y.md"}},
      {"``a ` [b](z.md)`` [c](w.md)", {"w.md"}},
      {"```\n[fenced](x.md)\n```\n[after](y.md)", {"y.md"}},
      {"~~~~\n```\n[still fenced](x.md)\n~~~~\n", {}},
      {"\\[escaped](x.md)", {}},
      {"[broken](x.md", {}},
      {"[text] (x.md)", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Targets(c.text), c.targets) << c.text;

  // The range covers the link as written.
  const std::string text = "go [there](t.md) now";
  auto links = note_links::FindLinks(text);
  ASSERT_EQ(links.size(), 1u);
  // start and end are byte offsets into the text, with end exclusive.
  EXPECT_EQ(text.substr(links[0].start, links[0].end - links[0].start), "[there](t.md)");
}

// An empty path means there is nothing to open: a target above the base, a URI, or a bare
// fragment.
TEST(NoteLinks, ResolvesTargetsAsTheEditorOpensThem) {
  struct {
    const char* from;
    const char* target;
    const char* path;
  } cases[] = {
      {"/Work/Ideas.md", "Plan.md", "/Work/Plan.md"},
      {"/Work/Ideas.md", "../Plan.md", "/Plan.md"},
      {"/Work/Ideas.md", "/Home/Plan.md", "/Home/Plan.md"},
      {"/Work/Ideas.md", "My%20Plan.md", "/Work/My Plan.md"},
      {"/Work/Ideas.md", "Caf%C3%A9.md", "/Work/Café.md"},
      {"/Work/Ideas.md", "Plan.md#section", "/Work/Plan.md"},
      {"/Work/Ideas.md", "../../../outside.md", ""},
      {"/Work/Ideas.md", "/../Plan.md", ""},
      {"/Work/Ideas.md", "https://example.org/Plan.md", ""},
      {"/Work/Ideas.md", "mailto:a@example.org", ""},
      {"/Work/Ideas.md", "#heading", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(note_links::LinkedPath(c.from, c.target), c.path) << c.target;
}

// Only three notes link to My Plan.md. Other.md's plain link names another file, and its image and
// code span do not count; Web.md's target is a URI. Results come sorted by path.
TEST(NoteLinks, BacklinksListTheNotesLinkingToANoteAtTheirLinks) {
  SNotesBase notes;
  notes.Write("/Work/My Plan.md", "the plan\n");
  notes.Write("/Work/Ideas.md", "intro\nsee [plan](My%20Plan.md) and [again](<My Plan.md>)\n");
  notes.Write("/Home.md", "# Home\n\n[root link](/Work/My%20Plan.md)\n");
  notes.Write("/Deep/Down/Note.md", "up: [p](../../Work/My%20Plan.md#top)\n");
  notes.Write("/Other.md", "[not it](Work/Plan.md) ![img](Work/My%20Plan.md) `[code](Work/My%20Plan.md)`\n");
  notes.Write("/Web.md", "[web](https://example.org/Work/My%20Plan.md)\n");
  // The same canonical base is passed to the database file name, the database, the updater and the
  // search.
  const std::string base = CNoteIndex::Canonical(notes.base.path());
  CIndexDatabase db(CIndexDatabase::FileFor(notes.cache.path(), base), base);
  CIndexUpdater(db, base).Update();

  auto backlinks = note_search::Backlinks(db, base, "/Work/My Plan.md");
  ASSERT_EQ(backlinks.size(), 3u);
  EXPECT_EQ(backlinks[0].path, "/Deep/Down/Note.md");
  EXPECT_EQ(backlinks[1].path, "/Home.md");
  EXPECT_EQ(backlinks[2].path, "/Work/Ideas.md");
  // Line numbers count from 1, so the link in Home.md is on its third line.
  ASSERT_EQ(backlinks[1].lines.size(), 1u);
  EXPECT_EQ(backlinks[1].lines[0].line, 3);
  // Two links on one line: one line, two ranges.
  const auto& ideas = backlinks[2].lines;
  ASSERT_EQ(ideas.size(), 1u);
  EXPECT_EQ(ideas[0].line, 2);
  ASSERT_EQ(ideas[0].ranges.size(), 2u);
  EXPECT_EQ(ideas[0].text.substr(ideas[0].ranges[0].start, ideas[0].ranges[0].end - ideas[0].ranges[0].start),
            "[plan](My%20Plan.md)");

  // A link removed since the index read the note is not listed.
  notes.Write("/Home.md", "# Home\n\nno link now\n");
  // Home.md is still in the index, but Backlinks reads its text anew, so the vanished link already
  // drops it here. LinkSources, the index's own list, changes only after the update.
  EXPECT_EQ(note_search::Backlinks(db, base, "/Work/My Plan.md").size(), 2u);
  CIndexUpdater(db, base).Update();
  EXPECT_EQ(db.LinkSources("/Work/My Plan.md"), (std::vector<std::string>{"/Deep/Down/Note.md", "/Work/Ideas.md"}));
}
