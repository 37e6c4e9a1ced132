// The real program under a headless Wayland compositor: it shows the note,
// takes typing from the compositor's keyboard and saves it, and shares the
// clipboard with other programs both ways.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

#include "support/process.h"
#include "support/test_util.h"
#include "support/wayland_session.h"

namespace {

Json::Value Tree(const CWaylandSession& session) {
  std::string tree;
  if (session.Run({"swaymsg", "-r", "-t", "get_tree"}, &tree) != 0) return Json::Value();
  Json::Value root;
  std::istringstream in(tree);
  if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr)) return Json::Value();
  return root;
}

// Every node of the compositor's tree, floating ones included.
std::vector<Json::Value> Nodes(const Json::Value& root) {
  std::vector<Json::Value> nodes;
  std::vector<const Json::Value*> todo = {&root};
  while (!todo.empty()) {
    const Json::Value* node = todo.back();
    todo.pop_back();
    nodes.push_back(*node);
    for (const char* list : {"nodes", "floating_nodes"})
      for (const auto& child : (*node)[list]) todo.push_back(&child);
  }
  return nodes;
}

// The compositor's node of our window with this title, or null.
Json::Value WindowNode(const CWaylandSession& session, const std::string& title) {
  for (const Json::Value& node : Nodes(Tree(session)))
    if (node["app_id"].asString() == "org.quillon.Quillon" && node["name"].asString() == title) return node;
  return Json::Value();
}

// Where the outputs and windows are, and how big a screenshot is: what a
// failure needs to say about the screen.
std::string Layout(const CWaylandSession& session, const std::string& png) {
  std::ostringstream out;
  for (const Json::Value& node : Nodes(Tree(session))) {
    std::string type = node["type"].asString();
    if (type != "output" && node["app_id"].isNull()) continue;
    const Json::Value& rect = node["rect"];
    out << type << " '" << node["name"].asString() << "' " << node["app_id"].asString() << " "
        << rect["width"].asInt() << "x" << rect["height"].asInt() << "+" << rect["x"].asInt() << "+"
        << rect["y"].asInt() << "\n";
  }
  if (GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), nullptr)) {
    out << "screenshot " << gdk_pixbuf_get_width(shot) << "x" << gdk_pixbuf_get_height(shot) << "\n";
    g_object_unref(shot);
  }
  return out.str();
}

bool WaitForTitle(const CWaylandSession& session, const std::string& title, int seconds) {
  time_t end = time(nullptr) + seconds;
  while (time(nullptr) <= end) {
    if (!WindowNode(session, title).isNull()) return true;
    usleep(100000);
  }
  return false;
}

struct SInk {
  int dark = 0, light = 0;
};
// Dark and light pixels of a screenshot within a rectangle.
SInk Count(const std::string& png, int x0, int y0, int x1, int y1) {
  SInk ink;
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  if (!shot) return ink;
  int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, gdk_pixbuf_get_width(shot));
  y1 = std::min(y1, gdk_pixbuf_get_height(shot));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      int luma = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
      if (luma < 100) ++ink.dark;
      if (luma > 235) ++ink.light;
    }
  g_object_unref(shot);
  return ink;
}

TEST(Wayland, ShowsTheNoteTakesTypingAndSharesTheClipboard) {
  CWaylandSession session;
  if (!session.Start()) {
    const char* ci = getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "no Wayland compositor: " << session.Problem();
    GTEST_SKIP() << "no Wayland compositor: " << session.Problem();
  }
  // The keyboard is there before the program, as a person's is.
  CWaylandKeyboard keyboard(session);
  ASSERT_TRUE(keyboard.Ready()) << session.Log();

  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(LinkResources(dir));
  WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md"})");
  WriteFileText(dir / "notesbase/n.md", "# Wayland note\n\nThe first line.\n");
  std::map<std::string, std::string> env = session.Env();
  env["QL_DEVEL"] = dir.path();
  CProcessUnderTest app(env);
  const std::string title = "/n.md - Quillon";
  ASSERT_TRUE(WaitForTitle(session, title, 30)) << app.Stderr() << session.Log();

  // What the screen shows: the note's words, dark on the editor's light
  // page, right of the sidebar. The text is drawn a frame or two after the
  // title changes; until the compositor has the window's first frame, the
  // output is dark, and it may place the window again meanwhile. A
  // sanitizer build on a busy machine takes well over 10 s for that frame.
  const std::string shot = dir / "shown.png";
  SInk page;
  auto shown = [&] { return page.dark > 300 && page.light > 20 * page.dark; };
  for (time_t end = time(nullptr) + 30; !shown() && time(nullptr) <= end; usleep(200000)) {
    Json::Value rect = WindowNode(session, title)["rect"];
    int x = rect["x"].asInt(), y = rect["y"].asInt(), width = rect["width"].asInt();
    ASSERT_EQ(session.Run({"grim", shot}), 0);
    page = Count(shot, x + 210, y + 40, x + width - 60, y + 200);
  }
  EXPECT_GT(page.dark, 300) << Layout(session, shot);
  EXPECT_GT(page.light, 20 * page.dark) << Layout(session, shot) << app.Stderr();

  // The note has the keyboard from the start. Typing at the end, then
  // copying everything for another program.
  for (const char* keys :
       {"key ctrl+End", "key Return", "type Typed on Wayland.", "key ctrl+a", "key ctrl+c"})
    ASSERT_TRUE(keyboard.Send(keys)) << keys;
  std::string copied;
  time_t end = time(nullptr) + 10;
  while (copied.find("Typed on Wayland.") == std::string::npos && time(nullptr) <= end) {
    session.Run({"wl-paste", "--no-newline"}, &copied, "", 5);
    usleep(100000);
  }
  EXPECT_NE(copied.find("# Wayland note"), std::string::npos) << copied;
  EXPECT_NE(copied.find("Typed on Wayland."), std::string::npos) << copied;

  // And another program's text pasted at the end, once the clipboard has
  // it: wl-copy leaves a child to offer it, which may come a moment later.
  ASSERT_EQ(session.Run({"wl-copy"}, nullptr, "From another program"), 0);
  std::string offered;
  end = time(nullptr) + 10;
  while (offered != "From another program" && time(nullptr) <= end) {
    session.Run({"wl-paste", "--no-newline"}, &offered, "", 5);
    usleep(50000);
  }
  ASSERT_EQ(offered, "From another program");
  for (const char* keys : {"key ctrl+End", "key Return", "key ctrl+v"}) ASSERT_TRUE(keyboard.Send(keys)) << keys;
  usleep(500000);

  // Closed as the compositor asks, the window saves the note.
  ASSERT_EQ(session.Run({"swaymsg", "[app_id=org.quillon.Quillon] kill"}), 0);
  ASSERT_EQ(app.Wait(30), 0) << app.Stderr();
  std::string saved = ReadFileText(dir / "notesbase/n.md");
  EXPECT_EQ(saved.rfind("# Wayland note\n\nThe first line.\n", 0), 0u) << saved;
  size_t typed = saved.find("Typed on Wayland.");
  EXPECT_NE(typed, std::string::npos) << saved;
  EXPECT_NE(saved.find("From another program", typed), std::string::npos) << saved;
  EXPECT_EQ(app.Stderr().find("CRITICAL"), std::string::npos) << app.Stderr();
}

}  // namespace
