/*
 * Checks the note_link functions on tables of cases. Resolve joins a link target to the open
 * note's folder and normalises it, stopping steps up at the base root. Scheme picks out a URI
 * scheme. LeavesBase reports when a target's steps up run past that root. Interpret combines these
 * into the kind and path a click follows, decoding percent escapes before it resolves.
 */
#include <gtest/gtest.h>

#include "document/note_link.h"

// Every expected path is absolute from the base. A '..' with no folder left stays at '/', so
// '../../../../etc/passwd' from /a/b.md ends at '/etc/passwd'. An empty open path acts as a note
// at the base's root.
TEST(NoteLink, ResolvesAgainstTheOpenNotesFolderInsideTheBase) {
  struct {
    const char* open;
    const char* target;
    const char* expected;
  } cases[] = {
      {"/a/b.md", "c.md", "/a/c.md"},
      {"/a/b.md", "../c.md", "/c.md"},
      {"/a/b.md", "../../c.md", "/c.md"},
      {"/a/b.md", "../../../../etc/passwd", "/etc/passwd"},
      {"/a/b.md", "./d/./e.md", "/a/d/e.md"},
      {"/a/b.md", "d//e.md", "/a/d/e.md"},
      {"/top.md", "x/y.md", "/x/y.md"},
      {"", "c.md", "/c.md"},
      {"/a/b.md", "..", "/"},
      // Absolute targets start from the base, never from the disk's root.
      {"/a/b.md", "/c.md", "/c.md"},
      {"/a/b.md", "/../outside.md", "/outside.md"},
      {"/a/b.md", "/a/../../../etc/passwd", "/etc/passwd"},
      {"", "//x/./y.md", "/x/y.md"},
  };
  // All rows share one assertion, so the streamed open path and target name the failing row.
  for (const auto& c : cases) EXPECT_EQ(note_link::Resolve(c.open, c.target), c.expected) << c.open << " + " << c.target;
}

TEST(NoteLink, Scheme) {
  struct {
    const char* target;
    const char* scheme;
  } cases[] = {
      {"https://example.org/x", "https"}, {"mailto:someone@example.org", "mailto"},
      {"/a/b.md", ""},                    {"c.md", ""},
      {"../c.md", ""},                    {"", ""},
  };
  // Relative paths, absolute paths and the empty target all give an empty scheme, so an empty
  // result means a path rather than a URI.
  for (const auto& c : cases) EXPECT_EQ(note_link::Scheme(c.target), c.scheme) << c.target;
}

// Resolve stops at the root, but LeavesBase reports that stop. From /a/b.md, 'x/../../c.md' goes
// into x, back to a, then to the root, so it gives false; one more '..' finds no folder and gives
// true. An absolute target starts at the root, so '/../c.md' leaves at once.
TEST(NoteLink, ATargetLeavesTheBaseWhenItsStepsUpFindNoFolderLeft) {
  struct {
    const char* open;
    const char* target;
    bool leaves;
  } cases[] = {
      {"/a/b.md", "../c.md", false},   {"/a/b.md", "../../c.md", true},
      {"/a/b.md", "x/../../c.md", false}, {"/a/b.md", "x/../../../c.md", true},
      {"/b.md", "../c.md", true},      {"/b.md", "/c.md", false},
      {"/a/b.md", "/../c.md", true},   {"/a/b.md", "/a/../../c.md", true},
      {"", "..", true},                {"/a/b.md", "./c.md", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(note_link::LeavesBase(c.open, c.target), c.leaves) << c.open << " + " << c.target;
}

// Each case is opened from /Work/Ideas.md. An empty target or a bare fragment gives kNothing; a
// decoded path that climbs past the base gives kOutside. Both come with an empty path.
TEST(NoteLink, InterpretsTargetsAsAClickFollowsThem) {
  using K = note_link::STarget;
  struct {
    const char* target;
    K::EKind kind;
    const char* path;
  } cases[] = {
      {"", K::kNothing, ""},
      {"#heading", K::kNothing, ""},
      {"https://example.org/a%20b", K::kUri, "https://example.org/a%20b"},
      {"mailto:x@example.org", K::kUri, "mailto:x@example.org"},
      {"My%20Note.md", K::kNote, "/Work/My Note.md"},
      {"My Note.md#part", K::kNote, "/Work/My Note.md"},
      {"/Home/Caf%C3%A9.md", K::kNote, "/Home/Café.md"},
      // "%23" is a "#" of the name, not a fragment.
      {"a%23b.md", K::kNote, "/Work/a#b.md"},
      {"../Plan.md", K::kNote, "/Plan.md"},
      {"../../Plan.md", K::kOutside, ""},
      // Escaped steps up climb all the same once decoded.
      {"..%2F..%2FPlan.md", K::kOutside, ""},
  };
  for (const auto& c : cases) {
    const note_link::STarget linked = note_link::Interpret("/Work/Ideas.md", c.target);
    EXPECT_EQ(linked.kind, c.kind) << c.target;
    EXPECT_EQ(linked.path, c.path) << c.target;
  }
}
