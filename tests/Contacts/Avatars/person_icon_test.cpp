#include "AvatarFixture.h"
#include "Contacts/Avatars/VLMIconImageFile.h"
#include "Contacts/Avatars/VLMPersonModuleIcon.h"
#include "Core/Utilities/VLMSha256.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>

namespace {

// Counts its drawings.
class CountingPersonModule : public VLMPersonModuleIcon {
 public:
  std::shared_ptr<const VLMImage> draw_icon(const std::string& key) const override {
    ++draws;
    return VLMPersonModuleIcon::draw_icon(key);
  }
  mutable std::atomic<int> draws{0};
};

std::array<std::uint8_t, 4> bytes_of(const nova::Color& c) {
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {byte(c.red), byte(c.green), byte(c.blue), 255};
}

bool near(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > 1) return false;
  }
  return true;
}

class PersonIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(person_path);
    module->set_path(person_path);
  }
  std::filesystem::path file_of(const std::string& key) { return person_path / (sha256_hex(key) + ".png"); }

  nova::test::ScratchFolder folder;
  std::filesystem::path person_path = folder.path() / "Icons" / "Person";
  std::shared_ptr<CountingPersonModule> module = std::make_shared<CountingPersonModule>();
};

TEST_F(PersonIconTest, KeysAndColoursFollowTheSenderText) {
  struct Case {
    std::string mail, name;
    bool bw;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"x@y.z", "abc", false, "abc_p_a"},
      {"x@y.z", "abc", true, "abc_p_a_bw"},
      {"bob@x.org", "", false, "bob@x.org_p_b"},                       // no name: the mail
      {"x@y.z", "\"Ann Lee\"", false, "Ann Lee_p_a"},                  // quotes trimmed
      {"x@y.z", "\u00ABO'Neil, Ann\u00BB!", false, "O'Neil, Ann_p_o"},  // punctuation inside stays
      {"x@y.z", "...", false, std::nullopt},                           // only punctuation: no key, no mail
      {"", "", false, std::nullopt},
      {"x@y.z", "\u00C9mile", false, "\u00C9mile_p_\u00E9"},
      {"x@y.z", "e\u0301va", false, "e\u0301va_p_e\u0301"},            // a combining accent stays with its letter
      {"x@y.z", "\U0001F44B\U0001F3FD hi", false, "\U0001F44B\U0001F3FD hi_p_\U0001F44B\U0001F3FD"},
      {"x@y.z", "42 Club", false, "42 Club_p_4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VLMPersonModuleIcon::person_key(c.mail, c.name, c.bw), c.key) << c.name;
  }

  ASSERT_EQ(module->person_colors.size(), 58u);
  EXPECT_EQ(module->color_index_for_key("abc_p_a"), 55u);
  EXPECT_EQ(module->color_index_for_key("abc_p_a_bw"), 19u);
  EXPECT_EQ(module->color_index_for_key("\u00E9_p_\u00E9"), 6u);  // bytes of 128 and more count as negative
  EXPECT_EQ(module->color_for_key("abc_p_a"), module->person_colors[55]);
  EXPECT_EQ(module->color_for_key(""), std::nullopt);
  // Repeated palette entries are entries of their own.
  EXPECT_EQ(module->person_colors[2], module->person_colors[6]);
  EXPECT_EQ(module->person_colors[39], module->person_colors[40]);
}

TEST_F(PersonIconTest, ANameIsDrawnOnceAsA40PixelSquareAndSavedUnderItsHashedKey) {
  std::optional<VLMImagePath> icon = module->person_icon("x@y.z", "abc", false);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->path, file_of("abc_p_a"));
  EXPECT_EQ(module->draws.load(), 1);

  // The file is a 40 by 40 PNG of the picture handed out.
  std::shared_ptr<const VLMImage> saved = vlm_read_icon_image(icon->path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 40);
  EXPECT_EQ(saved->height, 40);
  EXPECT_EQ(saved->pixels, icon->image->pixels);

  // Palette colour 55 in the corners, a white letter centred across and starting below the
  // 5-pixel offset.
  const auto colour = bytes_of(module->person_colors[55]);
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}}) {
    EXPECT_TRUE(near(pixel_at(*saved, x, y), colour)) << x << "," << y;
  }
  int white = 0;
  double x_sum = 0;
  int top = 40;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const auto p = pixel_at(*saved, x, y);
      if (p[0] > 245 && p[1] > 245 && p[2] > 245) {
        ++white;
        x_sum += x;
        top = std::min(top, y);
      }
    }
  }
  ASSERT_GT(white, 20);
  EXPECT_NEAR(x_sum / white, 19.5, 2.5);
  EXPECT_GE(top, 5);

  // Asked again: the memory cache answers.
  std::optional<VLMImagePath> again = module->person_icon("x@y.z", "abc", false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->image, icon->image);
  EXPECT_EQ(module->draws.load(), 1);

  // A new process reads the file and draws nothing.
  auto restarted = std::make_shared<CountingPersonModule>();
  restarted->set_path(person_path);
  std::optional<VLMImagePath> read = restarted->person_icon("x@y.z", "abc", false);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->path, icon->path);
  EXPECT_EQ(read->image->pixels, icon->image->pixels);
  EXPECT_EQ(restarted->draws.load(), 0);
  EXPECT_EQ(restarted->image_cache.count(), 1u);
}

TEST_F(PersonIconTest, TheMonochromeVariantHasItsOwnKeyFileAndEntry) {
  std::optional<VLMImagePath> colour = module->person_icon("x@y.z", "abc", false);
  std::optional<VLMImagePath> grey = module->person_icon("x@y.z", "abc", true);
  ASSERT_TRUE(colour && grey);
  EXPECT_EQ(grey->path, file_of("abc_p_a_bw"));
  EXPECT_NE(grey->path, colour->path);
  EXPECT_TRUE(std::filesystem::exists(grey->path));
  EXPECT_EQ(module->image_cache.count(), 2u);
  EXPECT_EQ(module->draws.load(), 2);
  // Drawn in colour 19, then made grey.
  const nova::Color c = module->person_colors[19];
  const double luminance = (0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue) * 255 * 0.7;
  const auto corner = pixel_at(*grey->image, 0, 0);
  EXPECT_NEAR(corner[0], luminance, 1.5);
  EXPECT_EQ(corner[0], corner[1]);
  EXPECT_EQ(corner[1], corner[2]);
}

TEST_F(PersonIconTest, WithoutAFolderOrAKeyNothingIsDrawnOrCached) {
  module->set_path(std::nullopt);
  EXPECT_FALSE(module->person_icon("x@y.z", "abc", false));
  module->set_path(person_path);
  EXPECT_FALSE(module->person_icon("x@y.z", "...", false));
  EXPECT_EQ(module->draws.load(), 0);
  EXPECT_EQ(module->image_cache.count(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(person_path));
}

TEST_F(PersonIconTest, AFileThatIsNoImageIsDrawnAgainAndReplaced) {
  nova::test::write_file(file_of("abc_p_a"), "not a picture");
  std::optional<VLMImagePath> icon = module->person_icon("x@y.z", "abc", false);
  ASSERT_TRUE(icon);
  EXPECT_EQ(module->draws.load(), 1);
  std::shared_ptr<const VLMImage> saved = vlm_read_icon_image(file_of("abc_p_a"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 40);
}

TEST_F(PersonIconTest, AFileThatCannotBeWrittenIsLoggedAndThePictureStillGiven) {
  nova::test::LogCapture log;
  module->set_path(folder.path() / "missing-folder");
  std::optional<VLMImagePath> icon = module->person_icon("x@y.z", "abc", false);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->image);
  EXPECT_FALSE(std::filesystem::exists(icon->path));
  EXPECT_EQ(module->image_cache.count(), 1u);
  EXPECT_NE(log.text().find("cannot write person icon "), std::string::npos);
}

TEST_F(PersonIconTest, TheImageCacheKeepsAHundredPictures) {
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(module->person_icon("x@y.z", "n" + std::to_string(i), false));
  EXPECT_EQ(module->image_cache.count(), 100u);
}

}  // namespace
