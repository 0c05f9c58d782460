// The thread list in a window over a store of five Inbox threads, the second one selected: the
// rows are 100 points high, the selected one tinted, every row with its sender, subject and
// snippet drawn. The window is saved as message-list.png in the artifacts. Then the Trash with
// its empty bar over the first row and the sync banner over the last ones (list-banners.png), and
// the selected row dragged toward the left past the action limit (swipe-armed.png).
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/UserDefaults.h"
#include "List/MessageList/MessageListStandIns.h"
#include "Store/TwoAccountsFixture.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLViewControllerView.h"
#include "List/MessageList/OVLMessageTableRowActionView.h"
#include "Toolkit/Table/VLMOVLTableSwipeActions.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace nova::test;

namespace {

constexpr int window_width = 380;
constexpr int window_height = 500;

class MessageListWindow : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    // No sender pictures.
    preferences.values = {{"pref_show_icons", VLMPreferenceValue(std::int64_t{0})}};
    ASSERT_TRUE(gtk_ready()) << "no display";
    VLMColorManager::shared().set_light_palette();
    const char* senders[] = {"Ann Lee", "Bruno Diaz", "Chiara Rossi", "Dev Patel", "Eva Novak"};
    const char* subjects[] = {"Quarterly figures", "Lunch on Friday?", "Trip photos", "Contract draft", "Welcome aboard"};
    stack->perform_sync([&](Transaction& t) {
      for (int i = 0; i < 5; ++i) {
        VLMThread thread = add_thread(t, alice, {folder_type::inbox}, i % 2 == 0);
        VLMMessage message = thread.messages().front();
        VLMAddress from = VLMAddress::create(t);
        from.set_fullName(senders[i]);
        from.set_mail("sender" + std::to_string(i) + "@example.com");
        message.set_from(from);
        message.set_subject(subjects[i]);
        message.set_snippet("A few lines of the message, as the list shows them under the subject of row " +
                            std::to_string(i + 1) + ".");
        message.set_starred(i == 1 ? 1 : 0);
        message.set_attachmentExternalCount(i == 3 ? 1 : 0);
      }
    });
    manager = std::make_shared<VLMAccountManager>(defaults);
    list = std::make_shared<VLMMessageViewController>(quiet_list_services(manager, preferences, center, stack));

    window = std::make_unique<Gtk::Window>();
    window->set_default_size(window_width, window_height);
    window->set_child(list->view());
    window->present();
    host = list->host_view();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(wait_until(
        [&] { return host->get_mapped() && host->get_width() == window_width && host->get_height() == window_height; }));
    list->start_list();
    manager->select_folder(
        stack->perform_read([&](Transaction& t) { return VLMFolderRef(alice.folder(t, folder_type::inbox)); }), false);
    ASSERT_TRUE(wait_until([&] { return list->table_view()->number_of_rows == 5; }));
    ASSERT_TRUE(wait_until([&] { return rows_dropped_in(); }));
    list->table_view()->select_with_event(1, nullptr, 0);
    // The tint of the first row, selected by the reload, fades out.
    ASSERT_TRUE(wait_frames(*host, 30));
  }
  // The rows have ended the drop-in a reload starts.
  bool rows_dropped_in() const {
    for (const auto& row : list->table_view()->row_views) {
      if (row->has_animation("message_animation_group")) return false;
    }
    return true;
  }
  void TearDown() override {
    if (window) {
      window->unset_child();
      window->destroy();
    }
    list.reset();
    manager.reset();
    VLMTwoAccountsFixture::TearDown();
  }

  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  nova::test::MapPreferences preferences;
  nova::NotificationCenter center;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMMessageViewController> list;
  std::unique_ptr<Gtk::Window> window;
  OVLNSControllerView* host = nullptr;
};

int darkness(const Rgb& c) { return 255 - (c.red + c.green + c.blue) / 3; }

TEST_F(MessageListWindow, FiveRowsOneSelected) {
  EXPECT_EQ(list->table_view()->selected_rows, (std::set<std::int64_t>{1}));
  const auto file = artifact("message-list.png");
  ASSERT_TRUE(save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), window_width);
  ASSERT_EQ(picture.height(), window_height);

  // The selected row carries the accent tint at 10 % over white; the others stay white.
  const Rgb selected = picture.at(200, 192);
  EXPECT_EQ(selected.red, 254);
  EXPECT_NEAR(selected.green, 229, 2);
  EXPECT_NEAR(selected.blue, 233, 2);
  for (int row : {0, 2, 3, 4}) {
    const Rgb plain = picture.at(200, row * 100 + 92);
    EXPECT_EQ(plain, (Rgb{255, 255, 255})) << "row " << row;
  }
  // Each row has its sender (15 to 35), subject (30 to 55) and snippet (53 to 85) drawn.
  const auto inked = [&](int row, int top, int bottom) {
    int count = 0;
    for (int y = row * 100 + top; y < row * 100 + bottom; ++y) {
      for (int x = 27; x < 300; ++x) count += darkness(picture.at(x, y)) > 80 ? 1 : 0;
    }
    return count;
  };
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_GT(inked(row, 15, 30), 20) << "sender";
    EXPECT_GT(inked(row, 33, 53), 40) << "subject";
    EXPECT_GT(inked(row, 56, 84), 40) << "snippet";
  }
}

TEST_F(MessageListWindow, TrashWithItsEmptyBarAndTheSyncBanner) {
  stack->perform_sync([&](Transaction& t) { add_thread(t, alice, {folder_type::trash}); });
  const VLMFolderRef trash =
      stack->perform_read([&](Transaction& t) { return VLMFolderRef(alice.folder(t, folder_type::trash)); });
  manager->select_folder(trash, false);
  ASSERT_TRUE(wait_until([&] { return list->table_view()->number_of_rows == 1; }));
  ASSERT_TRUE(wait_until([&] { return rows_dropped_in(); }));
  // A refresh of the shown folder starts after the selection's own banner hide has run.
  ASSERT_TRUE(wait_until([&] { return list->banner_offset(*list->syncing_controller, list->sync_view_bottom) == 60.0; }));
  list->refresh_event(VLMMultipleRefreshInfo::of_folder(trash), true);
  ASSERT_TRUE(wait_until([&] { return list->banner_offset(*list->syncing_controller, list->sync_view_bottom) == 0.0; }));
  // The banner slides in, on its own time: the picture is taken again until its line is drawn
  // near the bottom edge (the rows above it stay white).
  const auto file = artifact("list-banners.png");
  const auto banner_ink = [&](const Picture& shot) {
    int inked = 0;
    for (int y = window_height - 25; y < window_height - 5; ++y) {
      for (int x = 27; x < window_width - 20; ++x) inked += darkness(shot.at(x, y)) > 40 ? 1 : 0;
    }
    return inked;
  };
  for (int shots = 0; shots < 100; ++shots) {
    ASSERT_TRUE(wait_frames(*host, 10));
    ASSERT_TRUE(save_png(*host, file));
    if (banner_ink(Picture(file)) > 20) break;
  }
  Picture picture(file);
  ASSERT_EQ(picture.height(), window_height);

  // The bar is grey across the top 30 points, with the folder's name in white on it.
  const Rgb bar = picture.at(10, 15);
  EXPECT_NEAR(bar.red, 128, 3);
  EXPECT_EQ(bar.red, bar.green);
  int white = 0;
  for (int y = 5; y < 25; ++y) {
    for (int x = 25; x < 150; ++x) white += darkness(picture.at(x, y)) < 40 ? 1 : 0;
  }
  EXPECT_GT(white, 20) << "the bar's label";
  EXPECT_GT(banner_ink(picture), 20) << "Syncing...";
  EXPECT_EQ(picture.at(200, 300), (Rgb{255, 255, 255}));
}

// K moves the selection down a row and J up, the same with Caps Lock on (the keys then arrive as
// upper-case letters); Ctrl+A with Caps Lock on selects every row.
TEST_F(MessageListWindow, JKAndControlAWorkWithCapsLockOffAndOn) {
  struct CapsLockOffAtEnd {
    ~CapsLockOffAtEnd() { EXPECT_TRUE(set_caps_lock(false)); }
  } caps_lock_off_at_end;
  ASSERT_TRUE(focus_window(*host));
  // A click on the selected row gives the list the keyboard.
  ASSERT_TRUE(click_at(*host, 200, 150));
  const auto selected = [&] { return list->table_view()->selected_rows; };
  for (const bool caps_lock : {false, true}) {
    SCOPED_TRACE(caps_lock ? "Caps Lock on" : "Caps Lock off");
    ASSERT_TRUE(set_caps_lock(caps_lock));
    ASSERT_TRUE(wait_until([&] { return selected() == std::set<std::int64_t>{1}; }));
    for (const auto& [key, row] : std::vector<std::pair<std::string, std::int64_t>>{{"k", 2}, {"k", 3}, {"j", 2}, {"j", 1}}) {
      ASSERT_TRUE(press_key(key));
      ASSERT_TRUE(wait_until([&] { return selected() == std::set<std::int64_t>{row}; }))
          << key << " to row " << row << "; selected rows: " << selected().size();
    }
  }
  // Caps Lock is still on: Ctrl+A selects every row.
  ASSERT_TRUE(press_key("ctrl+a"));
  ASSERT_TRUE(wait_until([&] { return static_cast<std::int64_t>(selected().size()) == list->table_view()->number_of_rows; }))
      << "Ctrl+A with Caps Lock on; selected rows: " << selected().size();
}

TEST_F(MessageListWindow, ARowDraggedPastTheLimitShowsItsArmedAction) {
  std::shared_ptr<OVLMessageTableRowActionView> behind;
  for (const auto& row : list->table_view()->row_views) {
    if (row->row() == 1) behind = std::dynamic_pointer_cast<OVLMessageTableRowActionView>(row->action_view);
  }
  ASSERT_NE(behind, nullptr);
  ASSERT_TRUE(focus_window(*host));
  ASSERT_TRUE(press_button_at(*host, 375, 150));
  for (int x = 365; x >= 0; x -= 5) ASSERT_TRUE(move_pointer_to(*host, x, 150));
  ASSERT_TRUE(wait_until([&] { return behind->action_label_right()->opacity() == 1.0; }));
  ASSERT_TRUE(wait_frames(*host, 10));
  const auto file = artifact("swipe-armed.png");
  const bool saved = save_png(*host, file);
  ASSERT_TRUE(release_button());
  ASSERT_TRUE(saved);
  Picture picture(file);
  // The uncovered right side carries the archive colour, not the idle grey; the rows around
  // stay white.
  ASSERT_NE(behind->swipe_actions, nullptr);
  ASSERT_NE(behind->swipe_actions->swipe_action_info_toward_left, nullptr);
  const auto colour = behind->swipe_actions->swipe_action_info_toward_left->swipe_action_color;
  const Rgb uncovered = picture.at(window_width - 5, 190);
  // (The renderer's colour management moves the channels a little.)
  EXPECT_NEAR(uncovered.red, static_cast<int>(colour.red * 255 + 0.5), 32);
  EXPECT_NEAR(uncovered.green, static_cast<int>(colour.green * 255 + 0.5), 32);
  EXPECT_NEAR(uncovered.blue, static_cast<int>(colour.blue * 255 + 0.5), 32);
  EXPECT_GT(std::abs(uncovered.blue - uncovered.red), 60) << "not the idle grey";
  EXPECT_EQ(picture.at(window_width - 5, 292), (Rgb{255, 255, 255}));
}

}  // namespace

namespace {

// Moved with the keyboard past the rows on screen, the selected row stays in sight: the list
// scrolls it to the bottom of the visible rows, and back up again.
TEST_F(MessageListWindow, TheRowTheKeysSelectStaysOnScreen) {
  stack->perform_sync([&](Transaction& t) {
    for (int i = 0; i < 7; ++i) add_thread(t, alice, {folder_type::inbox});
  });
  auto& table = *list->table_view();
  ASSERT_TRUE(wait_until([&] { return table.number_of_rows == 12 && rows_dropped_in(); }));
  ASSERT_TRUE(focus_window(*host));
  // A click on the first row gives the list the keyboard.
  ASSERT_TRUE(click_at(*host, 200, 50));
  ASSERT_TRUE(wait_until([&] { return table.selected_rows == std::set<std::int64_t>{0}; }));
  const auto on_screen = [&](std::int64_t row) {
    const std::vector<std::int64_t> shown = table.visible_row_indexes(0);
    return std::find(shown.begin(), shown.end(), row) != shown.end();
  };
  for (const auto& [key, last] : std::vector<std::pair<std::string, std::int64_t>>{{"Down", 11}, {"Up", 0}}) {
    SCOPED_TRACE(key);
    const std::int64_t step = last == 0 ? -1 : 1;
    for (std::int64_t row = last == 0 ? 10 : 1; row != last + step; row += step) {
      ASSERT_TRUE(press_key(key));
      ASSERT_TRUE(wait_until([&] { return table.selected_rows == std::set<std::int64_t>{row}; })) << "row " << row;
      EXPECT_TRUE(wait_until([&] { return on_screen(row); })) << "row " << row << " is off screen";
    }
  }
}

}  // namespace
