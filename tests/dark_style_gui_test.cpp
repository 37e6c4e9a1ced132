// The dark style at run time: what switching changes on screen (the
// editor's scheme and background, the tags, the sidebar, the shown ink and
// the palette) and what it leaves alone (the note's bytes), the theme's
// preference written, and following the desktop's portal on a bus of the
// test's own.
#include "dark_style_fixture.h"

TEST_F(DarkStyleTest, SwitchingRestylesEverythingAtOnceAndKeepsTheBytes) {
  Open();
  ASSERT_NE(Drawing(), nullptr);
  const std::string bytes = Snapshot();
  EXPECT_FALSE(window->DarkStyle());
  EXPECT_EQ(Scheme(), "quillon");
  EXPECT_GT(Luminance(Background(Editor())), 0.9);
  EXPECT_GT(Luminance(Background(*SidebarTree())), 0.8);
  EXPECT_GT(Luminance(Background(*window->Toolbar())), 0.6);
  EXPECT_EQ(InkPixel(), (std::vector<int>{0, 0, 0, 255}));
  const Gdk::RGBA lightQuote = TagColour("quillon-quote");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    window->SetStyle(style_choice::EStyle::kDark);
    RunUntilIdle();
    EXPECT_TRUE(window->DarkStyle());
    EXPECT_TRUE(Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value());
    EXPECT_EQ(Scheme(), "quillon-dark");
    EXPECT_LT(Luminance(Background(Editor())), 0.05);
    // The sidebar and the toolbar take the dark theme's colours.
    EXPECT_LT(Luminance(Background(*SidebarTree())), 0.1);
    EXPECT_LT(Luminance(Background(*window->Toolbar())), 0.1);
    // The quote's colour and the hidden markup's ink follow the paper.
    EXPECT_GT(Luminance(TagColour("quillon-quote")), Luminance(lightQuote) + 0.3);
    EXPECT_EQ(TagColour("quillon-background-ink").to_string(), Background(Editor()).to_string());
    EXPECT_EQ(TagColour("quillon-label-background", false).to_string(), Background(Editor()).to_string());
    // Black ink shows white; the note does not change, nor does the
    // picture that the clipboard's plain form and exports carry.
    EXPECT_EQ(InkPixel(), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Snapshot(), bytes);
    EXPECT_EQ(PlainFormPixel(), (std::vector<int>{0, 0, 0, 255}));

    window->SetStyle(style_choice::EStyle::kLight);
    RunUntilIdle();
    EXPECT_FALSE(window->DarkStyle());
    EXPECT_EQ(Scheme(), "quillon");
    EXPECT_GT(Luminance(Background(Editor())), 0.9);
    EXPECT_EQ(TagColour("quillon-quote").to_string(), lightQuote.to_string());
    EXPECT_EQ(InkPixel(), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(Snapshot(), bytes);
  }
  // Saving writes the stored black.
  EXPECT_TRUE(window->SaveDocument());
  EXPECT_EQ(ReadFileText(tree.Notes("/dark.md")), kNote);
}

// Every write of the toolkit's dark preference, even of the value it
// has, makes it load and parse the whole theme again, and the first frame
// waits for that: a light window leaves the preference alone, and a
// switch writes it once.
TEST_F(DarkStyleTest, WritesTheThemesDarkPreferenceOnlyWhenItChanges) {
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = false;
  int writes = 0;
  sigc::connection counting =
      settings->property_gtk_application_prefer_dark_theme().signal_changed().connect([&] { ++writes; });
  Open();
  EXPECT_FALSE(window->DarkStyle());
  EXPECT_EQ(writes, 0);
  window->SetStyle(style_choice::EStyle::kDark);
  window->SetStyle(style_choice::EStyle::kDark);
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(writes, 1);
  window->SetStyle(style_choice::EStyle::kLight);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
  EXPECT_EQ(writes, 2);
  counting.disconnect();
}

TEST_F(DarkStyleTest, PaletteButtonsShowTheInkAsDisplayed) {
  Open();
  auto paletteColour = [&](int n) {
    for (Gtk::Widget* child : window->Toolbar()->get_children())
      if (child->get_name() == "color" + std::to_string(n)) {
        // The symbolic icon recoloured as the button draws it.
        auto context = child->get_style_context();
        GtkIconTheme* theme = gtk_icon_theme_get_default();
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(theme, "pick-color-symbolic", 16, GtkIconLookupFlags(0));
        if (!info) return std::string();
        GdkPixbuf* pixbuf = gtk_icon_info_load_symbolic_for_context(info, context->gobj(), nullptr, nullptr);
        g_object_unref(info);
        if (!pixbuf) return std::string();
        // The opaque colours of the recoloured icon.
        const guchar* px = gdk_pixbuf_get_pixels(pixbuf);
        int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
        std::set<std::string> seen;
        for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y)
          for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
            const guchar* p = px + y * stride + x * channels;
            if (channels == 4 && p[3] == 255) {
              char text[16];
              std::snprintf(text, sizeof text, "%02x%02x%02x", p[0], p[1], p[2]);
              seen.insert(text);
            }
          }
        g_object_unref(pixbuf);
        std::string all;
        for (const std::string& s : seen) all += s + " ";
        return all;
      }
    return std::string("no button");
  };
  auto hex = [](const float c[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", int(double(c[0]) * 255), int(double(c[1]) * 255),
                  int(double(c[2]) * 255));
    return std::string(text);
  };
  const std::string light = paletteColour(1);
  window->SetStyle(style_choice::EStyle::kDark);
  RunUntilIdle();
  const std::string dark = paletteColour(1);
  // The first colour of the palette, (0.141, 0.176, 0.231), as stored and
  // as shown on the dark paper.
  float stored[4] = {0.141f, 0.176f, 0.231f, 1}, shown[4];
  shown_colour::ShownInk(stored, true, shown);
  EXPECT_NE(light.find(hex(stored)), std::string::npos) << light << " expected " << hex(stored);
  EXPECT_NE(dark.find(hex(shown)), std::string::npos) << dark << " expected " << hex(shown);
  EXPECT_EQ(dark.find(hex(stored)), std::string::npos) << dark;
}

TEST_F(DarkStyleTest, FollowsTheDesktopThroughThePortal) {
  SessionBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon did not start";
  PortalStandIn portal(bus.address, 1);
  ASSERT_TRUE(portal.Ready());
  style = "system";
  tree.WriteConfig(R"({"active_document": "dark.md", "style": "system"})");
  Open();
  GDBusConnection* client = ConnectTo(bus.address);
  ASSERT_NE(client, nullptr);
  window->FollowDesktop(client);
  EXPECT_TRUE(RunUntil([&] { return window->DarkStyle(); }));
  EXPECT_EQ(Scheme(), "quillon-dark");
  EXPECT_EQ(InkPixel(), (std::vector<int>{255, 255, 255, 255}));

  portal.Change("org.freedesktop.appearance", "color-scheme", 2);
  EXPECT_TRUE(RunUntil([&] { return !window->DarkStyle(); }));
  EXPECT_EQ(Scheme(), "quillon");
  EXPECT_EQ(InkPixel(), (std::vector<int>{0, 0, 0, 255}));

  // The user's own choice stands over the desktop's.
  window->SetStyle(style_choice::EStyle::kLight);
  portal.Change("org.freedesktop.appearance", "color-scheme", 1);
  RunFor(200);
  EXPECT_FALSE(window->DarkStyle());
  window->SetStyle(style_choice::EStyle::kSystem);
  EXPECT_TRUE(window->DarkStyle());
  window.reset();
  g_object_unref(client);
}
