// The account detail sheet over the Accounts pane: what Save stores, the chosen picture, the
// permissions page, and an edit the store refuses.
#include "Preferences/Accounts/VLMPermissionsPage.h"
#include "Preferences/Accounts/VLMPrefAccountDetailViewController.h"
#include "Preferences/Accounts/VLMPrefAccountViewController.h"
#include "PanesFakeTest.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Toolkit/WidgetTables/VLMColumnTableView.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <fstream>

using namespace nova::test;

namespace {

// A picture of the size, red on its left half and blue on its right, as a PNG file.
std::string write_picture(const ScratchFolder& folder, int width, int height, const std::string& name) {
  VLMImage image;
  image.width = width;
  image.height = height;
  // The fill sets every byte to 255 and the loop below writes only the first three bytes of each
  // pixel, so the fourth stays 255. The cast makes the product a size_t: 400 by 300 gives 480000
  // bytes.
  image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = x < width / 2 ? 255 : 0;
      p[1] = 0;
      p[2] = x < width / 2 ? 0 : 255;
    }
  }
  const auto png = image.png_data();
  const auto path = folder.path() / name;
  // The stream is a temporary, destroyed at the end of this statement. The file is therefore
  // flushed and closed before its path is handed to a reader.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                              static_cast<std::streamsize>(png->size()));
  return path.string();
}

// Opens the sheet the way a user does, by selecting the first row of the pane and clicking its
// edit button. Each test body thus starts with Alice's sheet on screen, over a stored name and an
// 8 by 8 picture.
class AccountDetailTest : public PanesFakeTest {
 protected:
  void SetUp() override {
    PanesFakeTest::SetUp();
    stored_picture = std::make_shared<VLMImage>();
    stored_picture->width = stored_picture->height = 8;
    stored_picture->pixels.assign(8 * 8 * 4, 200);
    // The name and picture are stored before the pane is made, so the sheet has both to show when
    // it opens.
    stack().perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = alice->account.in(t);
      account.set_name("Alice A.");
      const auto png = stored_picture->png_data();
      account.set_imageData(nova::data::Bytes(png->begin(), png->end()));
    });
    accounts = std::make_shared<VLMPrefAccountViewController>();
    accounts->account_manager = std::make_shared<VLMAccountManager>(nova::UserDefaults::standard());
    show(accounts);
    // The rows arrive after the pane is shown, and row 0 can only be selected once they are there.
    ASSERT_TRUE(wait_until([&] { return accounts->column_view().number_of_rows() == 2; }));
    accounts->column_view().select_row(0);
    click(*accounts->btn_edit);
    detail = accounts->detail_controller;
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(wait_until([&] { return detail->window() && detail->window()->get_visible() && detail->view().get_mapped(); }));
  }
  void TearDown() override {
    // A test's chooser captures locals of its body by reference, and it is set through a static
    // function, so it must not stay behind when the test ends.
    VLMPrefAccountDetailViewController::set_picture_chooser({});
    // The standard defaults are shared, and the permissions test counts on starting without this
    // setting.
    nova::UserDefaults::standard().remove(VLMPermissionsPage::url_key);
    // If an assertion in SetUp fails, TearDown still runs, possibly with no detail controller or
    // window.
    if (detail && detail->window()) detail->window()->close();
    detail.reset();
    accounts.reset();
    PanesFakeTest::TearDown();
  }

  bool sheet_shown() { return detail->window() && detail->window()->get_visible(); }
  std::optional<nova::data::Bytes> stored_image() {
    return with_account(alice, [](const VLMAccount& a) { return a.imageData(); });
  }
  std::string stored_name() {
    // The placeholder tells a missing name from an empty one, which the test of an emptied name
    // depends on.
    return with_account(alice, [](const VLMAccount& a) { return a.name().value_or("(none)"); });
  }

  std::shared_ptr<VLMImage> stored_picture;
  std::shared_ptr<VLMPrefAccountViewController> accounts;
  std::shared_ptr<VLMPrefAccountDetailViewController> detail;
  ScratchFolder pictures;
};

TEST_F(AccountDetailTest, ShowsTheAccountAndSavingWithoutAPictureKeepsTheStoredOne) {
  EXPECT_EQ(std::string(detail->name_edit->get_text()), "Alice A.");
  EXPECT_EQ(std::string(detail->mail_edit->get_text()), alice_mail);
  EXPECT_TRUE(detail->mail_edit->get_selectable());
  ASSERT_NE(detail->shown_image, nullptr);
  EXPECT_TRUE(save_png_when_drawn(*detail->window(), artifact("account-detail.png"), 0.05));

  // Read before the click, so the comparison after the save has the bytes as they were.
  const auto before = stored_image();
  detail->name_edit->set_text("");
  click(*detail->save_btn);
  ASSERT_TRUE(wait_until([&] { return stored_name().empty(); })) << "an emptied name stores an empty name";
  EXPECT_EQ(stored_image(), before);
  EXPECT_TRUE(wait_until([&] { return !sheet_shown(); }));
  EXPECT_TRUE(wait_until([&] { return ordigno_posts.load() == 1; }));
  EXPECT_TRUE(event_logged("pref_update_account"));
}

TEST_F(AccountDetailTest, AChosenPictureIsStored256SquareAndACancelledChooserKeepsTheOldOne) {
  // Starts empty, which is the cancelled chooser. The lambda reads it by reference, so the path
  // assigned further down becomes the answer to the second click.
  std::optional<std::string> answer;
  int asked = 0;
  VLMPrefAccountDetailViewController::set_picture_chooser(
      [&](Gtk::Window* parent, std::function<void(std::optional<std::string>)> done) {
        ++asked;
        EXPECT_EQ(parent, detail->window());
        // Answering before returning lets the checks after each click run without a wait.
        done(answer);
      });
  const auto old_picture = detail->shown_image;
  click(*detail->image_btn);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(detail->updated_image);
  EXPECT_EQ(detail->shown_image, old_picture);

  answer = write_picture(pictures, 400, 300, "wide.png");
  click(*detail->image_btn);
  ASSERT_TRUE(detail->updated_image);
  EXPECT_EQ(detail->shown_image->width, 256);
  click(*detail->save_btn);
  std::shared_ptr<const VLMImage> stored;
  ASSERT_TRUE(wait_until([&] {
    auto data = stored_image();
    // The account already has a picture 8 pixels wide, so having data is not enough: the wait ends
    // only when the decoded width is 256.
    stored = data ? VLMImage::decode(*data) : nullptr;
    return stored && stored->width == 256;
  }));
  EXPECT_EQ(stored->height, 256);
  // Row 128, column 5, at four bytes a pixel: byte 131092 is that pixel's red. The next line takes
  // column 250 and adds 2 for blue. Both columns lie far from the middle, where scaling could mix
  // the colours.
  EXPECT_EQ(stored->pixels[(128 * 256 + 5) * 4], 255) << "the left half is still red";
  EXPECT_EQ(stored->pixels[(128 * 256 + 250) * 4 + 2], 255) << "the right half is still blue";
}

TEST_F(AccountDetailTest, ManageTokensOpensTheConfiguredPageOnceAndTheSheetStays) {
  click(*detail->manage_tokens);
  EXPECT_TRUE(launched.empty()) << "no setting, nothing";
  nova::UserDefaults::standard().set_string(VLMPermissionsPage::url_key, "https://myaccount.example.com");
  click(*detail->manage_tokens);
  EXPECT_EQ(launched, std::vector<std::string>{"https://myaccount.example.com/settings/security/permissions?pli=1"});
  // Leaves time for an unwanted close to happen before the sheet is checked.
  spin_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(sheet_shown());
}

TEST_F(AccountDetailTest, CancelStoresNothingAndAStoreErrorOnSaveIsShownWithoutAPost) {
  detail->name_edit->set_text("Changed");
  click(*detail->cancel_btn);
  EXPECT_TRUE(wait_until([&] { return !sheet_shown(); }));
  // A late write would show up during this pause; reading the name at once could miss it.
  spin_for(std::chrono::milliseconds(50));
  EXPECT_EQ(stored_name(), "Alice A.");

  // The account is gone from the store when the edit arrives.
  auto update = std::make_shared<VLMAccountDetailUpdate>();
  // The sheet is already closed, so the update is built by hand and passed straight to the pane's
  // save handler.
  update->account = alice->account;
  update->name = "Too late";
  stack().perform_sync([&](nova::data::Transaction& t) { t.delete_object(alice->account.in(t).object()); });
  accounts->account_detail_saved(update);
  ASSERT_TRUE(wait_until([&] { return alerts.size() == 1; }));
  spin_for(std::chrono::milliseconds(50));
  // Also covers the cancel above, since the count runs over the whole test.
  EXPECT_EQ(ordigno_posts.load(), 0);
}

}  // namespace
