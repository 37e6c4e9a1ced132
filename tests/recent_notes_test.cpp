/*
 * Checks CRecentNotes, a newest-first list of opened note paths with a capacity. Opened adds a
 * path, Moved rewrites the paths under a renamed file or folder, and Removed drops them. Save and
 * Load round-trip the list through a JSON array, and the test expects Load to skip items that are
 * not non-empty, leading-slash, unrepeated strings.
 */
#include "find/recent_notes.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

TEST(RecentNotes, NewestFirstWithoutRepeatsUpToTheCapacity) {
  CRecentNotes recent(3);
  // Trace: /a.md and /b.md are added, then /a.md again moves to the front instead of repeating,
  // and the empty path adds nothing. /c.md and /d.md then push the list past 3, so /b.md, the
  // oldest, falls off.
  for (const char* path : {"/a.md", "/b.md", "/a.md", "", "/c.md", "/d.md"}) recent.Opened(path);
  EXPECT_EQ(recent.Paths(), (Paths{"/d.md", "/c.md", "/a.md"}));
}

TEST(RecentNotes, FollowRenamesAndMovesAndLeaveWithDeletes) {
  CRecentNotes recent;
  for (const char* path : {"/Work/x.md", "/Workshop/y.md", "/Work/Deep/z.md", "/top.md", "/other.md"})
    recent.Opened(path);
  // Only whole path components match. /Workshop/y.md keeps its path although it starts with the
  // letters /Work, while /Work/x.md and the nested /Work/Deep/z.md keep their places in the list
  // under /Job.
  recent.Moved("/Work", "/Job");
  EXPECT_EQ(recent.Paths(), (Paths{"/other.md", "/top.md", "/Job/Deep/z.md", "/Workshop/y.md", "/Job/x.md"}));
  // A note moved onto the place of another in the list: one entry left.
  recent.Moved("/top.md", "/other.md");
  EXPECT_EQ(recent.Paths(), (Paths{"/other.md", "/Job/Deep/z.md", "/Workshop/y.md", "/Job/x.md"}));
  // Removing a folder drops every entry beneath it, at any depth.
  recent.Removed("/Job");
  EXPECT_EQ(recent.Paths(), (Paths{"/other.md", "/Workshop/y.md"}));
}

TEST(RecentNotes, TheConfigurationKeepsThemAndAnythingElseThereIsIgnored) {
  CRecentNotes recent;
  recent.Opened("/a.md");
  recent.Opened("/b.md");
  CRecentNotes loaded;
  loaded.Load(recent.Save());
  EXPECT_EQ(loaded.Paths(), (Paths{"/b.md", "/a.md"}));

  Json::Value odd(Json::arrayValue);
  for (const Json::Value& item : {Json::Value("/x.md"), Json::Value(3), Json::Value("relative.md"), Json::Value(""),
                                  Json::Value("/x.md"), Json::Value("/y.md")})
    odd.append(item);
  loaded.Load(odd);
  EXPECT_EQ(loaded.Paths(), (Paths{"/x.md", "/y.md"}));
  // A value that is not an array leaves the list empty instead of keeping what the previous Load
  // gave.
  loaded.Load(Json::Value("not a list"));
  EXPECT_TRUE(loaded.Paths().empty());
}

}  // namespace
