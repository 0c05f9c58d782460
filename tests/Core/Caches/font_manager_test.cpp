#include "Core/Caches/VLMFontManager.h"

#include <gtest/gtest.h>

TEST(FontManager, MissingFamilyGivesTheSystemFontCachedUnderTheAskedName) {
  VLMFontManager manager;
  VLMFont font = manager.get_font("No Such Family Nova", 13);
  EXPECT_TRUE(font.is_system);
  EXPECT_EQ(font.family, VLMFontManager::system_family);
  EXPECT_EQ(font.size, 13);
  EXPECT_EQ(font.description(), "Sans, 13");
  auto cached = manager.font_cache.object_for_key("No Such Family Nova_13.0");
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, font);
}

TEST(FontManager, InstalledFamilyIsKept) {
  // Any family that fontconfig lists will do; "Sans" itself is an alias, not a family.
  EXPECT_FALSE(vlm_font_family_installed("Sans"));
  for (const char* family : {"DejaVu Sans", "Cantarell", "Liberation Sans", "Noto Sans"}) {
    if (!vlm_font_family_installed(family)) continue;
    VLMFontManager manager;
    VLMFont font = manager.get_font(family, 12.5);
    EXPECT_FALSE(font.is_system);
    EXPECT_EQ(font.family, family);
    EXPECT_EQ(VLMFontManager::font_key(family, 12.5), std::string(family) + "_12.5");
    return;
  }
  GTEST_SKIP() << "no common font family installed";
}

TEST(FontManager, SharedCacheHoldsAHundredFonts) {
  VLMFontManager& shared = VLMFontManager::shared();
  EXPECT_EQ(shared.font_cache.count_limit(), 100u);
  for (int size = 1; size <= 120; ++size) shared.get_font("No Such Family Nova", size);
  EXPECT_EQ(shared.font_cache.count(), 100u);
  EXPECT_FALSE(shared.font_cache.object_for_key("No Such Family Nova_20.0"));
  EXPECT_TRUE(shared.font_cache.object_for_key("No Such Family Nova_21.0"));
}

TEST(FontManager, FamilyWeightNamesThatAreNotInstalledGiveTheSystemFontAtThatWeight) {
  struct Case {
    const char* name;
    int weight;
    const char* description;
  };
  const Case cases[] = {
      {"SFUIDisplay-Medium", 500, "Sans, weight=500 15"},
      {"SFProDisplay-Regular", 400, "Sans, 15"},
      {"SFUIText-Bold", 700, "Sans, weight=700 15"},
      {"SFUIText-Squiggly", 400, "Sans, 15"},
      {"NoDashNova", 400, "Sans, 15"},
  };
  for (const auto& c : cases) {
    VLMFontManager manager;
    VLMFont font = manager.get_font(c.name, 15);
    EXPECT_TRUE(font.is_system) << c.name;
    EXPECT_EQ(font.weight, c.weight) << c.name;
    EXPECT_EQ(font.description(), c.description) << c.name;
    EXPECT_TRUE(manager.font_cache.object_for_key(std::string(c.name) + "_15.0")) << c.name;
  }
}
