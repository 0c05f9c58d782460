// The main window's pure parts: the pane widths for a window width, the toolbar's item lists per
// build, its button images in light and dark, and the community page settings it will open.
#include "App/Main/VLMMainPaneWidths.h"
#include "App/Main/VLMMainToolBar.h"
#include "Platform/UI/Resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

TEST(MainPaneWidths, ListStaysAt380AndTheViewerTakesTheRest) {
  struct Case {
    double window;
    VLMPaneWidths expected;
  };
  const Case cases[] = {
      {998, {216, 380, 400}},
      {1280, {216, 380, 682}},
      {3000, {216, 380, 2402}},
      // Narrower than the minimum: the minimum widths (the window never gets there).
      {800, {216, 380, 400}},
      // The viewer at its most: the sidebar takes what is left, up to its own most.
      {10598, {216, 380, 10000}},
      {10620, {238, 380, 10000}},
      {20000, {250, 380, 10000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vlm_main_pane_widths(c.window), c.expected) << "window " << c.window;
  }
  EXPECT_EQ(VLMPaneLimits{}.min_width(), 998);
}

TEST(MainToolBarLists, ReleaseBuildLeavesOutTheCommunityButtons) {
  const Ids full{"spacer", "new_mail", "reply", "archive", "trash", "feedback", "slack", "localize", "flexible_space",
                 "searchbox"};
  EXPECT_EQ(VLMMainToolBar::allowed_items(), full);
  EXPECT_EQ(VLMMainToolBar::default_items(VLMEnvironment::prd),
            (Ids{"spacer", "new_mail", "reply", "archive", "trash", "flexible_space", "searchbox"}));
  for (std::optional<VLMEnvironment> environment :
       {std::optional<VLMEnvironment>(VLMEnvironment::dev), std::optional<VLMEnvironment>(VLMEnvironment::pub),
        std::optional<VLMEnvironment>()}) {
    EXPECT_EQ(VLMMainToolBar::default_items(environment), full);
  }
  EXPECT_TRUE(VLMMainToolBar::selectable_items().empty());
}

TEST(MainToolBarImages, DarkCopiesAreWhiteWhereTheLoadedImageIsOpaque) {
  nova::ui::register_resources();
  for (const char* id : {"new_mail", "reply", "archive", "trash"}) {
    const std::string name = VLMMainToolBar::image_name(id);
    ASSERT_FALSE(name.empty()) << id;
    auto light = VLMMainToolBar::button_image(name, false);
    auto dark = VLMMainToolBar::button_image(name, true);
    ASSERT_TRUE(light && dark) << name;
    ASSERT_EQ(light->width, dark->width);
    ASSERT_EQ(light->height, dark->height);
    // Loaded again, the light image is the same one: the dark copy never replaces it.
    EXPECT_EQ(VLMMainToolBar::button_image(name, false)->pixels, light->pixels);
    int opaque = 0;
    for (size_t i = 0; i < light->pixels.size(); i += 4) {
      EXPECT_EQ(dark->pixels[i + 3], light->pixels[i + 3]);
      if (light->pixels[i + 3] == 0) continue;
      ++opaque;
      EXPECT_EQ(light->pixels[i], 0) << name << " is drawn black";
      EXPECT_EQ(dark->pixels[i], 255) << name;
      EXPECT_EQ(dark->pixels[i + 1], 255) << name;
      EXPECT_EQ(dark->pixels[i + 2], 255) << name;
    }
    EXPECT_GT(opaque, 20) << name;
  }
  EXPECT_EQ(VLMMainToolBar::button_image("no_such_menubtn", true), nullptr);
  EXPECT_TRUE(VLMMainToolBar::image_name("searchbox").empty());
}

TEST(MainToolBarPages, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* setting;
    bool opens;
  };
  const Case cases[] = {
      {"https://community.example.org/feedback", true},
      {"http://chat.example.org/invite?x=1", true},
      {"HTTPS://example.org", true},
      {"", false},
      {"not a url", false},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.org", false},
  };
  for (const Case& c : cases) {
    const auto url = VLMMainToolBar::parse_page_url(c.setting);
    EXPECT_EQ(url.has_value(), c.opens) << c.setting;
    if (url) {
      EXPECT_EQ(*url, c.setting);
    }
  }
}

}  // namespace
