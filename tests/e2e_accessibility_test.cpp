// What a screen reader finds in the window, read through AT-SPI on a
// private session bus, as Orca reads it on a desktop.
#include <glib.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ink/drawing_payload.h"
#include "support/note_drawings.h"
#include "support/process.h"
#include "support/session_bus.h"
#include "support/test_util.h"

namespace {

// A tool that cannot start is a failure under CI, and a skip elsewhere.
#define QL_UNAVAILABLE(why)                                          \
  do {                                                               \
    const std::string reason = (why);                                \
    if (std::string(g_getenv("CI") ? g_getenv("CI") : "") == "true") \
      FAIL() << reason;                                              \
    else                                                             \
      GTEST_SKIP() << reason;                                        \
  } while (0)

// The accessibility bus of a desktop session: at-spi-bus-launcher starts
// it for the session bus given, and the registry daemon starts on it when
// the first program asks.
class AccessibilityBus {
public:
  explicit AccessibilityBus(const std::string& sessionBus) {
    launcher = fork();
    if (launcher == 0) {
      setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.c_str(), 1);
      // Without a display it publishes the bus only on the session bus,
      // not on the X server's root window that later tests share.
      unsetenv("DISPLAY");
      execl(kLauncher, kLauncher, "--launch-immediately", static_cast<char*>(nullptr));
      _exit(127);
    }
    const gint64 end = g_get_monotonic_time() + 15 * G_USEC_PER_SEC;
    while (address.empty() && g_get_monotonic_time() < end) {
      address = AskAddress(sessionBus);
      if (address.empty()) g_usleep(100 * 1000);
    }
  }
  ~AccessibilityBus() {
    if (launcher > 0) {
      // The launcher ends the bus it started, and the registry with it.
      kill(launcher, SIGTERM);
      waitpid(launcher, nullptr, 0);
    }
  }
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  std::string address;
  std::string error;
  static constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

private:
  std::string AskAddress(const std::string& sessionBus) {
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    const std::string bus = "--bus=" + sessionBus;
    const char* argv[] = {
        "dbus-send", bus.c_str(), "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress",
        nullptr};
    std::string found;
    GError* spawnError = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                      &status, &spawnError)) {
      error = spawnError->message;
      g_error_free(spawnError);
    } else if (status == 0) {
      const std::string reply = out;
      const auto open = reply.find("string \"");
      const auto close = open == std::string::npos ? open : reply.find('"', open + 8);
      if (close != std::string::npos) found = reply.substr(open + 8, close - open - 8);
    } else if (err) {
      error = err;
    }
    g_free(out);
    g_free(err);
    return found;
  }
  pid_t launcher = -1;
};

struct SNode {
  std::string role, name, description, image;
  std::vector<std::string> ancestors;
  bool Under(const std::string& role) const {
    return std::find(ancestors.begin(), ancestors.end(), role) != ancestors.end();
  }
};

// Reads the program's accessibility tree once every name in `wanted` is
// in it (or after 30 seconds); false when no tree could be read. `status`
// is the reading script's exit status (3: no pyatspi).
bool ReadTree(int pid, const std::map<std::string, std::string>& env, const std::vector<std::string>& wanted,
              std::vector<SNode>& nodes, std::string& problem, int& status) {
  const std::string script = QL_SOURCE_DIR "/tests/support/accessible_tree.py";
  const std::string pidText = std::to_string(pid);
  std::vector<const char*> argv = {"/usr/bin/python3", script.c_str(), pidText.c_str(), "30"};
  for (const auto& name : wanted) argv.push_back(name.c_str());
  argv.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const auto& [name, value] : env) envp = g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);
  gchar* out = nullptr;
  gchar* err = nullptr;
  status = -1;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<char**>(argv.data()), envp, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                &err, &status, &error);
  if (ran) status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  g_strfreev(envp);
  const std::string printed = out ? out : "";
  problem = err ? err : "";
  g_free(out);
  g_free(err);
  if (!ran) {
    problem = error->message;
    g_error_free(error);
    return false;
  }
  Json::Value tree;
  Json::CharReaderBuilder reader;
  std::string parseError;
  std::istringstream stream(printed);
  if (!Json::parseFromStream(reader, stream, &tree, &parseError) || !tree.isArray()) {
    problem += "\nexit status " + std::to_string(status) + ", no tree printed";
    return false;
  }
  for (const Json::Value& item : tree) {
    SNode node{item["role"].asString(),
               item["name"].asString(),
               item["description"].asString(),
               item["image"].isString() ? item["image"].asString() : "",
               {}};
    for (const Json::Value& role : item["ancestors"]) node.ancestors.push_back(role.asString());
    nodes.push_back(node);
  }
  return true;
}

const SNode* Find(const std::vector<SNode>& nodes, const std::string& role, const std::string& name) {
  for (const SNode& node : nodes)
    if (node.role == role && node.name == name) return &node;
  return nullptr;
}

TEST(Accessibility, ScreenReadersFindToolbarTasksAndDrawingsByName) {
  SessionBus bus;
  if (bus.address.empty()) QL_UNAVAILABLE("dbus-daemon did not start");
  if (access(AccessibilityBus::kLauncher, X_OK) != 0) QL_UNAVAILABLE("at-spi2-core is not installed");
  AccessibilityBus a11y(bus.address);
  if (a11y.address.empty()) QL_UNAVAILABLE("the accessibility bus did not start: " + a11y.error);

  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(LinkResources(dir));
  // The default black, a blue, and a teal that has no everyday name.
  WriteFileText(dir / "notesbase/config.json", R"({"active_document": "/n.md", "colors": [
    {"r": 0.141, "g": 0.176, "b": 0.231}, {"r": 0.110, "g": 0.443, "b": 0.847}, {"r": 0, "g": 0.5, "b": 0.5}]})");
  const std::string drawing =
      "![](ql:" + EncodeDrawingPayload(120, 60, {StraightStroke(5, 5, 100, 5), StraightStroke(5, 20, 100, 40), StraightStroke(10, 50, 60, 50)}) + ")";
  WriteFileText(dir / "notesbase/n.md", "# Errands\n\n- [ ] Buy milk\n- [x] Call the bank\n\n" + drawing + "\n");

  const std::map<std::string, std::string> env = {{"DBUS_SESSION_BUS_ADDRESS", bus.address},
                                                  {"AT_SPI_BUS_ADDRESS", a11y.address}};
  std::map<std::string, std::string> appEnv = env;
  appEnv["QL_DEVEL"] = dir.path();
  CProcessUnderTest app(appEnv);
  ASSERT_TRUE(HasWindow(app.pid(), 30)) << app.Stderr();

  const std::vector<std::string> modes = {"Text", "Draw", "Erase", "Select", "Thin", "Medium", "Thick"};
  const std::vector<std::string> colours = {"Black", "Blue", "Custom colour"};
  std::vector<std::string> wanted = modes;
  wanted.insert(wanted.end(), colours.begin(), colours.end());
  wanted.insert(wanted.end(), {"Buy milk", "Call the bank", "Drawing"});
  std::vector<SNode> nodes;
  std::string problem;
  int status = 0;
  const bool read = ReadTree(app.pid(), env, wanted, nodes, problem, status);
  if (status == 3) QL_UNAVAILABLE(problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(problem, "");

  for (const std::string& name : modes) {
    const SNode* button = Find(nodes, "radio button", name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->Under("tool bar")) << name;
    // The tooltip, which screen readers give as the description.
    EXPECT_EQ(button->description.rfind(name + ": ", 0), 0u) << name << ": " << button->description;
  }
  for (const std::string& name : colours) {
    const SNode* button = Find(nodes, "radio button", name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->Under("tool bar")) << name;
    EXPECT_EQ(button->description, name + " (right-click to change)");
  }
  // Nothing in the toolbar is left without a name, nor named by its
  // internal id.
  for (const SNode& node : nodes) {
    if (!node.Under("tool bar") || node.role.find("button") == std::string::npos) continue;
    EXPECT_NE(node.name, "") << node.role;
    EXPECT_EQ(node.name.find("color"), std::string::npos) << node.name;
  }

  for (const char* task : {"Buy milk", "Call the bank"}) {
    const SNode* box = Find(nodes, "check box", task);
    ASSERT_NE(box, nullptr) << task;
    EXPECT_TRUE(box->Under("text")) << task;
  }
  const SNode* image = Find(nodes, "image", "Drawing");
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->Under("text"));
  EXPECT_EQ(image->description, "Drawing with 3 strokes");
  EXPECT_EQ(image->image, "Drawing with 3 strokes");

  ASSERT_TRUE(CloseWindowOf(app.pid(), 10));
  EXPECT_EQ(app.Wait(30), 0) << app.Stderr();
}

}  // namespace
