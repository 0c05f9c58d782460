/*
 * Checks that a folder's text colour is looked up in the shared Gmail palette by its exact text.
 * Folders are created inside a store transaction, and the first lookup loads the palette, which
 * SetUp has emptied.
 */
#include "Accounts/Palette/VLMFolderColor.h"
#include "Store/StoreFixture.h"

namespace {

class FolderColorTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    VLMGmailPalette& palette = VLMGmailPalette::shared();
    // The palette outlives a single test. Both the list and the map are emptied, so that the test
    // sees the lookup fill them itself.
    palette.my_gmail_label_colors.reset();
    palette.my_gmail_label_colors_map.reset();
  }
};

TEST_F(FolderColorTest, TheTextColourFindsItsPaletteEntryExactly) {
  stack->perform_sync([&](nova::data::Transaction& t) {
    auto folder = [&](std::optional<std::string> text, std::optional<std::string> background) {
      VLMFolder f = VLMFolder::create(t);
      f.set_folder_color(std::move(text));
      f.set_folder_bg_color(std::move(background));
      return f;
    };
    // The first lookup fills the shared palette.
    VLMGmailPalette::Entry red = VLMFolderUtility::folder_color(folder("#fb4c2f", "#ffffff"));
    // Inside the lambda a failed ASSERT leaves just the lambda, which is enough here because
    // nothing follows the transaction.
    ASSERT_TRUE(red);
    EXPECT_EQ(red->name, "Red");
    ASSERT_TRUE(VLMGmailPalette::shared().my_gmail_label_colors_map);
    EXPECT_EQ(VLMGmailPalette::shared().my_gmail_label_colors_map->size(), 10u);
    EXPECT_EQ(VLMFolderUtility::folder_color(folder("#4a86e8", std::nullopt))->name, "Blue");

    // The text is compared as it stands, without changing case or adding "#", so colours must be
    // stored as the palette writes them: "#fb4c2f".
    EXPECT_FALSE(VLMFolderUtility::folder_color(folder("#FB4C2F", std::nullopt)));  // upper case
    EXPECT_FALSE(VLMFolderUtility::folder_color(folder("fb4c2f", std::nullopt)));   // no "#"
    EXPECT_FALSE(VLMFolderUtility::folder_color(folder(std::nullopt, "#fb4c2f")));  // background only
    EXPECT_FALSE(VLMFolderUtility::folder_color(folder("#123456", std::nullopt)));
    EXPECT_FALSE(VLMFolderUtility::folder_color(VLMFolder()));
  });
}

}  // namespace
