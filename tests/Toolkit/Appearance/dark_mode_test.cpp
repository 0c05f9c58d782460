/*
 * Checks how the desktop's light or dark setting reaches the program. A fake source holds the
 * answer in a state shared with the test; changing it makes the watcher update its member and the
 * static flag, then post a notification if the answer differs. The appearance readers must agree
 * with that answer, and the colour manager swaps its palette on the notification. The watcher is
 * one shared object, so the fixture gives it a new source before a test and leaves it light
 * afterwards. The last tests cover the functions that interpret override, portal and settings
 * values.
 */
#include "Core/Utilities/VLMDarkModeActive.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Platform/UI/DesktopAppearance.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Layer/OVLAppearance.h"
#include "support/FakeColorScheme.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using nova::test::FakeColorScheme;

namespace {

// Both flags as they stood while the notification was being handled. Reading them after the change
// would not show whether they were set before the post.
struct Heard {
  bool darkmode = false;
  bool dark_flag = false;
};

class DarkModeWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The watcher owns the fake source, but the test keeps the state behind it and can change the
    // answer later. The source has to be in place before start(), which reads it.
    watcher.set_source(std::make_unique<FakeColorScheme>(scheme));
    watcher.start();
    observation = nova::NotificationCenter::default_center().add_observer(
        "dark_mode_changed_noty", nullptr, [this](const nova::Notification& n) {
          EXPECT_EQ(n.object, nullptr);
          EXPECT_TRUE(n.user_info.empty());
          heard.push_back({watcher.darkmode, VLMDarkMode::dark_flag()});
        });
  }
  void TearDown() override {
    // The observer goes first, so that this return to light is not heard. The reset matters
    // because later tests use the same watcher.
    observation.reset();
    FakeColorScheme::change(*scheme, false);
  }

  std::shared_ptr<FakeColorScheme::State> scheme = std::make_shared<FakeColorScheme::State>();
  VLMDarkMode& watcher = VLMDarkMode::shared();
  std::vector<Heard> heard;
  nova::ObserverToken observation;
};

TEST_F(DarkModeWatcherTest, EachRealChangePostsOnceAfterBothFlagsAreSet) {
  nova::test::LogCapture log;
  // The test has to begin light, or the first change to dark would be no change and post nothing.
  ASSERT_FALSE(watcher.darkmode);

  FakeColorScheme::change(*scheme, true);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].darkmode);
  EXPECT_TRUE(heard[0].dark_flag);
  EXPECT_TRUE(dark_mode_active()) << "the template manager reads the same flag";

  FakeColorScheme::change(*scheme, true);  // the same answer again
  EXPECT_EQ(heard.size(), 1u);

  FakeColorScheme::change(*scheme, false);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_FALSE(heard[1].darkmode);
  EXPECT_FALSE(heard[1].dark_flag);

  const std::string text = log.text();
  EXPECT_NE(text.find("darkmode changed true"), std::string::npos) << text;
  EXPECT_NE(text.find("darkmode changed false"), std::string::npos) << text;
}

TEST_F(DarkModeWatcherTest, AChangeBetweenTwoLightAnswersPostsNothing) {
  // Tries both ways in, a signal from the source and a direct call; with the answer still light
  // neither may post.
  FakeColorScheme::change(*scheme, false);
  watcher.appearance_changed();
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(VLMDarkMode::dark_flag());
}

TEST_F(DarkModeWatcherTest, StartReadsTheAnswerWithoutPosting) {
  // Sets the state directly instead of through change(), so the source gives no signal and start()
  // has to read the answer itself.
  scheme->dark = true;
  watcher.start();
  EXPECT_TRUE(watcher.darkmode);
  EXPECT_TRUE(VLMDarkMode::dark_flag());
  EXPECT_TRUE(heard.empty());
}

TEST_F(DarkModeWatcherTest, EveryAppearanceReaderGetsTheOneAnswer) {
  // Dark comes first because the fixture starts light; that makes both rounds a real change.
  for (bool dark : {true, false}) {
    FakeColorScheme::change(*scheme, dark);
    EXPECT_EQ(OVLAppearance::current_is_dark(), dark) << "layers without a host";
    EXPECT_EQ(nova::ui::desktop_is_dark(), dark) << "hosts of layer trees";
    EXPECT_EQ(VLMViewController::system_dark_mode(), dark) << "view controllers";
  }
}

TEST_F(DarkModeWatcherTest, TheColourManagerSwapsPalettesOnTheNotification) {
  VLMColorManager colors;
  // Copied before connecting, to show that neither palette touches this colour.
  const nova::Color unselected = colors.subjectUnselected;
  EXPECT_EQ(unselected, nova::Color::grey(0.5));
  colors.connect(watcher);
  EXPECT_EQ(colors.subject, nova::Color::grey(0.25)) << "connecting applies the light palette";
  EXPECT_EQ(colors.folder_background, nova::Color::grey(0.92));

  // The new colours can be read right after this call, since the notification and the swap both
  // happen within it.
  FakeColorScheme::change(*scheme, true);
  EXPECT_EQ(colors.subject, nova::Color::grey(0.7));
  EXPECT_EQ(colors.folder_background, nova::Color::grey(0.1));
  const nova::Color dark_accent = colors.accent;
  EXPECT_EQ(colors.subjectUnselected, unselected);

  FakeColorScheme::change(*scheme, false);
  EXPECT_EQ(colors.subject, nova::Color::grey(0.25));
  EXPECT_EQ(colors.folder_background, nova::Color::grey(0.92));
  EXPECT_EQ(colors.accent, dark_accent) << "the accent is the same in both palettes";
  // Compared with a tolerance, because these fractions have no exact binary form.
  EXPECT_NEAR(colors.accent.red, 0.95, 1e-9);
  EXPECT_NEAR(colors.accent.green, 0.0665, 1e-9);
  EXPECT_NEAR(colors.accent.blue, 0.199025, 1e-9);
  EXPECT_EQ(colors.subjectUnselected, unselected) << "never changed";
}

TEST(ColorSchemeAnswers, OverridePortalAndSettingsValues) {
  using namespace nova::system;
  // Case does not matter. An unknown word or a null pointer gives no value, which is different
  // from an answer of light.
  EXPECT_EQ(color_scheme_override("dark"), true);
  EXPECT_EQ(color_scheme_override("LIGHT"), false);
  EXPECT_EQ(color_scheme_override("dim"), std::nullopt);
  EXPECT_EQ(color_scheme_override(nullptr), std::nullopt);
  EXPECT_TRUE(portal_color_scheme_is_dark(1));
  // Zero, 2 and the unlisted 7 all count as not dark.
  for (std::uint32_t value : {0u, 2u, 7u}) EXPECT_FALSE(portal_color_scheme_is_dark(value)) << value;
  EXPECT_TRUE(gsettings_color_scheme_is_dark("prefer-dark"));
  EXPECT_FALSE(gsettings_color_scheme_is_dark("default"));
  EXPECT_FALSE(gsettings_color_scheme_is_dark("prefer-light"));
}

TEST(ColorSchemeAnswers, TheOverrideDecidesTheDesktopSource) {
  ::setenv("NOVA_COLOR_SCHEME", "dark", 1);
  // The function passed in answers the opposite of the override, here and for the light source, so
  // a source that followed it would fail the checks.
  auto dark = nova::system::make_desktop_color_scheme_source([] { return false; });
  ::setenv("NOVA_COLOR_SCHEME", "light", 1);
  auto light = nova::system::make_desktop_color_scheme_source([] { return true; });
  ::unsetenv("NOVA_COLOR_SCHEME");
  // The variable is already unset here, so the override must have been read when the sources were
  // made.
  EXPECT_TRUE(dark->is_dark());
  EXPECT_FALSE(light->is_dark());
}

}  // namespace
