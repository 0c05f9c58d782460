// The Accounts pane's rules that need no window: where a dragged row lands, the page "Manage
// tokens" opens, and an account's picture made from an image file.
#include "Preferences/Accounts/VLMAccountPicture.h"
#include "Preferences/Accounts/VLMPermissionsPage.h"
#include "Preferences/Accounts/VLMPrefAccountViewController.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Drop = VLMPrefAccountViewController::drop_operation;

TEST(AccountPaneRulesTest, ADropAtTheEdgesOfTheTableOrOfAnUnmeasuredRowLandsBetweenRows) {
  // Within a row of the given height (the middle rows are the pane test's): above the first
  // row, below the last (the end of three rows), and a row not yet measured.
  struct Case {
    double within;
    int row_height;
    std::size_t row;
    std::size_t lands;
    Drop operation;
  };
  const Case cases[] = {
      {-4, 40, 0, 0, Drop::above}, {0, 40, 0, 0, Drop::above}, {20, 40, 0, 0, Drop::on},
      {30, 40, 2, 3, Drop::above}, {45, 40, 2, 3, Drop::above}, {5, 0, 2, 2, Drop::above},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.within << " in row " << c.row << " of " << c.row_height);
    const auto [row, operation] = VLMPrefAccountViewController::drop_position(c.within, c.row_height, c.row);
    EXPECT_EQ(row, c.lands);
    EXPECT_EQ(operation, c.operation);
  }
}

TEST(AccountPaneRulesTest, ThePermissionsPageIsTheHttpsSitesPermissionsPath) {
  struct Case {
    const char* setting;
    std::optional<std::string> page;
  };
  const Case cases[] = {
      {"https://myaccount.example.com", "https://myaccount.example.com/settings/security/permissions?pli=1"},
      {"https://myaccount.example.com/other?x=1#y", "https://myaccount.example.com/settings/security/permissions?pli=1"},
      {"HTTPS://myaccount.example.com:8443/", "https://myaccount.example.com:8443/settings/security/permissions?pli=1"},
      {"http://myaccount.example.com", std::nullopt},
      {"https://user:pw@myaccount.example.com", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc", std::nullopt},
      {"myaccount.example.com", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(VLMPermissionsPage::page_url(c.setting), c.page);
  }
}

TEST(AccountPaneRulesTest, APictureFileIsStretchedTo256SquareAndAnythingElseGivesNone) {
  nova::test::ScratchFolder folder;
  VLMImage wide;
  wide.width = 400;
  wide.height = 300;
  wide.pixels.assign(400 * 300 * 4, 0);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 400; ++x) {
      uint8_t* p = &wide.pixels[(y * 400 + x) * 4];
      p[0] = x < 200 ? 255 : 0;  // red left half, blue right half
      p[2] = x < 200 ? 0 : 255;
      p[3] = 255;
    }
  }
  const auto png = wide.png_data();
  ASSERT_TRUE(png);
  const auto picture_path = folder.path() / "wide.png";
  std::ofstream(picture_path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                      static_cast<std::streamsize>(png->size()));
  auto picture = vlm_account_picture_from_file(picture_path.string());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 256);
  EXPECT_EQ(picture->height, 256);
  // Stretched, not cropped: both halves are still there, side by side.
  EXPECT_EQ(picture->pixels[(128 * 256 + 10) * 4 + 0], 255);
  EXPECT_EQ(picture->pixels[(128 * 256 + 245) * 4 + 2], 255);

  const auto text_path = folder.path() / "notes.png";
  std::ofstream(text_path) << "not an image";
  EXPECT_EQ(vlm_account_picture_from_file(text_path.string()), nullptr);
  EXPECT_EQ(vlm_account_picture_from_file((folder.path() / "missing.png").string()), nullptr);
}

}  // namespace
