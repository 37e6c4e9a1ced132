// Following the desktop's light or dark preference through the Settings
// portal, on a private session bus with a stand-in for the portal.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/colour_scheme_portal.h"
#include "app/style_choice.h"
#include "support/portal_stand_in.h"
#include "support/session_bus.h"

namespace {

// Runs one iteration of the default main context, then sleeps 1 ms, until done() holds or the
// deadline passes. The deadline is in microseconds, so the default of 5000 ms becomes 5,000,000.
// It returns done() checked once more, so a condition met on the last pass still counts.
bool Spin(const std::function<bool()>& done, int milliseconds = 5000) {
  gint64 end = g_get_monotonic_time() + gint64(milliseconds) * 1000;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  return done();
}

// Each test gets a private session bus of its own. The client connection is made only when
// Client() is called, and the fixture keeps it so TearDown can release it.
class PortalTest : public ::testing::Test {
protected:
  // An empty address means the bus daemon never came up, and every test here would be meaningless
  // without it.
  void SetUp() override { ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start"; }
  void TearDown() override {
    // Guarded because client stays null until a test calls Client().
    if (client) g_object_unref(client);
  }
  GDBusConnection* Client() {
    client = ConnectTo(bus.address);
    return client;
  }

  SessionBus bus;
  GDBusConnection* client = nullptr;
  // Each scheme that a follower's callback receives, in arrival order.
  std::vector<int> heard;
};

}  // namespace

TEST_F(PortalTest, ReadsTheSchemeAndFollowsItsChanges) {
  PortalStandIn portal(bus.address, 1);
  ASSERT_TRUE(portal.Ready());
  CColourSchemePortal follower(Client(), [this](int scheme) { heard.push_back(scheme); });
  ASSERT_TRUE(Spin([&] { return follower.Answered(); }));
  EXPECT_EQ(follower.Scheme(), CColourSchemePortal::kPreferDark);

  portal.Change("org.freedesktop.appearance", "color-scheme", 2);
  ASSERT_TRUE(Spin([&] { return follower.Scheme() == CColourSchemePortal::kPreferLight; }));
  // Another setting of the same namespace, or another namespace's key of
  // the same name, is not the colour scheme.
  portal.Change("org.freedesktop.appearance", "contrast", 1);
  // Neither this change nor the "contrast" one may reach the callback. heard being exactly {1, 2,
  // 0} below proves both were dropped.
  portal.Change("org.gnome.desktop.interface", "color-scheme", 1);
  portal.Change("org.freedesktop.appearance", "color-scheme", 0);
  ASSERT_TRUE(Spin([&] { return follower.Scheme() == CColourSchemePortal::kNoPreference; }));
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 0}));
}

TEST_F(PortalTest, AnOlderPortalIsReadThroughRead) {
  PortalStandIn portal(bus.address, 1, false);
  ASSERT_TRUE(portal.Ready());
  CColourSchemePortal follower(Client(), [this](int scheme) { heard.push_back(scheme); });
  ASSERT_TRUE(Spin([&] { return follower.Answered(); }));
  EXPECT_EQ(follower.Scheme(), CColourSchemePortal::kPreferDark);
  EXPECT_EQ(portal.calls, 2);  // ReadOne refused, then Read
}

TEST_F(PortalTest, WithoutAPortalTheAnswerIsUnknown) {
  CColourSchemePortal follower(Client(), [this](int scheme) { heard.push_back(scheme); });
  ASSERT_TRUE(Spin([&] { return follower.Answered(); }));
  EXPECT_EQ(follower.Scheme(), CColourSchemePortal::kUnknown);
  EXPECT_EQ(heard, std::vector<int>{CColourSchemePortal::kUnknown});
  // No bus at all: answered at once.
  CColourSchemePortal busless(nullptr, nullptr);
  EXPECT_TRUE(busless.Answered());
  EXPECT_EQ(busless.Scheme(), CColourSchemePortal::kUnknown);
}

TEST_F(PortalTest, AFollowerGoneBeforeTheReplyIsNotCalled) {
  PortalStandIn portal(bus.address, 1);
  ASSERT_TRUE(portal.Ready());
  bool called = false;
  {
    // The follower is destroyed at the end of this scope, before its reply can arrive.
    CColourSchemePortal follower(Client(), [&](int) { called = true; });
  }
  Spin([&] { return portal.calls > 0; });
  // With a condition that never holds, this just runs the loop for 200 ms, so a late reply would
  // get its chance to reach the callback.
  Spin([] { return false; }, 200);
  EXPECT_FALSE(called);
}

// Explicit light or dark wins over portal and theme. Under kSystem, portal 1 means dark and 2
// means light. Any other value (0, -1, 7) falls back to the theme name: "-dark", "-Dark" and
// ":dark" count as dark, while "darkness" and "" do not.
TEST(StyleChoiceTest, PreferencePortalAndThemeDecide) {
  using style_choice::EStyle;
  struct {
    EStyle preference;
    int portal;
    const char* theme;
    bool dark;
  } table[] = {
      {EStyle::kLight, 1, "Adwaita-dark", false},   {EStyle::kDark, 2, "Adwaita", true},
      {EStyle::kSystem, 1, "Adwaita", true},        {EStyle::kSystem, 2, "Adwaita-dark", false},
      {EStyle::kSystem, 0, "Adwaita-dark", true},   {EStyle::kSystem, 0, "Adwaita", false},
      {EStyle::kSystem, -1, "Arc-Dark", true},      {EStyle::kSystem, -1, "Adwaita:dark", true},
      {EStyle::kSystem, -1, "darkness", false},     {EStyle::kSystem, -1, "", false},
      {EStyle::kSystem, 7, "Adwaita-dark", true},
  };
  for (const auto& row : table)
    EXPECT_EQ(style_choice::ShowsDark(row.preference, row.portal, row.theme), row.dark)
        << style_choice::ConfigValue(row.preference) << " " << row.portal << " " << row.theme;
  // ConfigValue and FromConfig round-trip every style. An empty value, or "Dark" in the wrong
  // case, falls back to kSystem.
  for (EStyle style : {EStyle::kSystem, EStyle::kLight, EStyle::kDark})
    EXPECT_EQ(style_choice::FromConfig(style_choice::ConfigValue(style)), style);
  EXPECT_EQ(style_choice::FromConfig(""), EStyle::kSystem);
  EXPECT_EQ(style_choice::FromConfig("Dark"), EStyle::kSystem);
}
