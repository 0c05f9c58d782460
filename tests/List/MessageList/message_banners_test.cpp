// The thread list's banners on the manual clock: the sync banner against the running refresh and
// the shown folder, the no-connection banner after a reachability change, the sending banner of
// the three sending notifications, the empty-folder bar, and the "No Messages" background.
#include "MessageListRig.h"

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <gtest/gtest.h>

#include <thread>

namespace nova::test {
namespace {

using std::chrono::milliseconds;

class MessageBanners : public MessageListRig {
 protected:
  VLMFolderRef folder_ref(const Box& box, folder_type type) {
    return stack->perform_read([&](Transaction& t) { return VLMFolderRef(box.folder(t, type)); });
  }
  // A banner is shown when its layer lies inside the host's edges.
  bool inside(OVLViewController& banner) {
    const auto frame = banner.view()->frame();
    return frame.min_y() >= 0 && frame.max_y() <= height;
  }
  bool sync_shown() { return inside(*list->syncing_controller); }
  std::string sync_text() { return list->syncing_controller->sync_label->text_layer->text(); }
  void refresh(std::shared_ptr<const VLMMultipleRefreshInfo> info, bool started) {
    list->refresh_event(info, started);
    nova::drain_main_queue();
  }
};

TEST_F(MessageBanners, AllStartHiddenJustOutsideTheirEdge) {
  start();
  select(alice, folder_type::inbox);
  const struct {
    OVLViewController& banner;
    const char* name;
    double min_y;
  } banners[] = {
      {*list->empty_controller, "empty_view", -30},
      {*list->syncing_controller, "sync_view", height},
      {*list->sending_controller, "sending_view", height},
      {*list->noconnection_controller, "no_connection_view", height},
  };
  for (const auto& b : banners) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.banner.view()->name(), b.name);
    EXPECT_EQ(b.banner.view()->frame().min_y(), b.min_y);
    EXPECT_EQ(b.banner.view()->frame().size.width, width);
    EXPECT_FALSE(inside(b.banner));
  }
}

TEST_F(MessageBanners, TheSyncBannerFollowsTheRefreshOfTheShownFolderOrItsType) {
  const struct Case {
    const char* name;
    std::optional<std::pair<const Box*, folder_type>> shown;
    std::function<std::shared_ptr<const VLMMultipleRefreshInfo>()> info;
    bool expected;
  } cases[] = {
      // First, while the account manager has no folder selected yet.
      {"no folder on either side", std::nullopt,
       [] { return std::make_shared<const VLMMultipleRefreshInfo>(VLMFolderRef(), std::nullopt); }, true},
      {"no refresh", std::pair{&alice, folder_type::inbox}, [] { return nullptr; }, false},
      {"the shown folder", std::pair{&alice, folder_type::inbox},
       [&] { return VLMMultipleRefreshInfo::of_folder(folder_ref(alice, folder_type::inbox)); }, true},
      {"A's Inbox while B's Inbox shows", std::pair{&bob, folder_type::inbox},
       [&] { return VLMMultipleRefreshInfo::of_folder(folder_ref(alice, folder_type::inbox)); }, true},
      {"A's Sent while B's Inbox shows", std::pair{&bob, folder_type::inbox},
       [&] { return VLMMultipleRefreshInfo::of_folder(folder_ref(alice, folder_type::sent)); }, false},
      {"the unified Inbox, a refresh of type inbox", std::pair{&unified, folder_type::inbox},
       [] { return VLMMultipleRefreshInfo::of_type(folder_type::inbox); }, true},
      {"the unified Inbox, a refresh of type sent", std::pair{&unified, folder_type::inbox},
       [] { return VLMMultipleRefreshInfo::of_type(folder_type::sent); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_list();
    start();
    if (c.shown) select(*c.shown->first, c.shown->second);
    wait_for(milliseconds(2100));  // the hide the reload asked for
    ASSERT_FALSE(sync_shown());
    list->refresh_info = c.info();
    list->update_sync_view();
    wait_for(milliseconds(0));
    EXPECT_EQ(sync_shown(), c.expected);
    list->refresh_info = nullptr;
    list->update_sync_view();
    wait_for(milliseconds(2100));
  }
}

TEST_F(MessageBanners, ARefreshShowsAtOnceAndHidesTwoSecondsAfterItsEnd) {
  start();
  select(alice, folder_type::inbox);
  wait_for(milliseconds(2100));
  const auto info = VLMMultipleRefreshInfo::of_folder(folder_ref(alice, folder_type::inbox));
  refresh(info, true);
  EXPECT_TRUE(sync_shown());
  EXPECT_EQ(sync_text(), "Syncing...");
  wait_for(milliseconds(1000));
  refresh(info, false);
  EXPECT_EQ(list->refresh_info, nullptr);
  wait_for(milliseconds(1900));
  EXPECT_TRUE(sync_shown());
  wait_for(milliseconds(200));
  EXPECT_FALSE(sync_shown());

  const auto more = std::make_shared<const VLMMultipleRefreshInfo>(folder_ref(alice, folder_type::inbox), std::nullopt,
                                                                   VLMAccountRef(), std::nullopt, true);
  refresh(more, true);
  EXPECT_TRUE(sync_shown());
  EXPECT_EQ(sync_text(), "Loading More...");
  EXPECT_TRUE(list->syncing_controller->loading_more);
}

TEST_F(MessageBanners, SelectingTheRefreshedFolderShowsTheBannerForTwoSecondsOnly) {
  start();
  select(alice, folder_type::sent);
  wait_for(milliseconds(2100));
  const auto info = VLMMultipleRefreshInfo::of_folder(folder_ref(alice, folder_type::inbox));
  refresh(info, true);
  EXPECT_FALSE(sync_shown());
  select(alice, folder_type::inbox);
  EXPECT_TRUE(sync_shown());
  EXPECT_EQ(list->syncing_controller->last_syncing_folder.id(), alice.folders.at(folder_type::inbox));
  wait_for(milliseconds(2100));
  EXPECT_FALSE(sync_shown());  // the refresh still runs
  refresh(info, true);
  EXPECT_TRUE(sync_shown());
}

TEST_F(MessageBanners, TheNoConnectionBannerFollowsTwoSecondsAfterAChange) {
  start();
  select(alice, folder_type::inbox);
  auto& banner = *list->noconnection_controller;
  // A drop of 1.9 seconds.
  network_up = false;
  list->reachability_changed(false);
  wait_for(milliseconds(1900));
  network_up = true;
  list->reachability_changed(true);
  wait_for(milliseconds(2100));
  EXPECT_FALSE(inside(banner));
  // A drop of 2.1 seconds and more.
  network_up = false;
  list->reachability_changed(false);
  wait_for(milliseconds(1900));
  EXPECT_FALSE(inside(banner));
  wait_for(milliseconds(200));
  EXPECT_TRUE(inside(banner));
  network_up = true;
  list->reachability_changed(true);
  wait_for(milliseconds(1900));
  EXPECT_TRUE(inside(banner));
  wait_for(milliseconds(200));
  EXPECT_FALSE(inside(banner));
}

TEST_F(MessageBanners, TheSendingBannerFollowsTheDelayAndEndNotifications) {
  start();
  select(alice, folder_type::inbox);
  auto& banner = *list->sending_controller;
  auto operation = std::make_shared<VLMBaseOperation>();
  auto made = stack->perform_sync([&](Transaction& t) {
    VLMAction record = VLMActionUtility::create_action(vlm_action_type::send_draft, t);
    record.set_action_account(alice.in(t));
    return VLMActionShadow::make(record);
  });
  VLMActionShadow& shadow = *made;
  shadow.related_operation = operation;

  center.post("START_SENDING_MAIL_NOTY", {}, &shadow);
  nova::drain_main_queue();
  EXPECT_FALSE(inside(banner));

  std::thread poster([&] { center.post("START_SEND_DELAY_MAIL_NOTY", {}, &shadow); });
  poster.join();
  nova::drain_main_queue();
  EXPECT_TRUE(inside(banner));
  ASSERT_NE(banner.action_shadow, nullptr);
  EXPECT_EQ(banner.action_shadow->action_zguid, shadow.action_zguid);

  banner.cancel_btn->click_block(*banner.cancel_btn);
  EXPECT_TRUE(operation->is_cancelled());

  center.post("END_SENDING_MAIL_NOTY", {}, &shadow);
  nova::drain_main_queue();
  EXPECT_FALSE(inside(banner));
  EXPECT_EQ(banner.action_shadow, nullptr);
}

TEST_F(MessageBanners, TheSendingBannerShowsTheUploadProgress) {
  auto banner = vlm_make_sending_banner();
  banner->view();
  banner->set_upload_progress(41.6);
  EXPECT_EQ(banner->sending_label->text_layer->text(), "42%");
  banner->set_action_shadow(nullptr);
  EXPECT_EQ(banner->sending_label->text_layer->text(), "");
  banner->cancel_clicked();  // no send: nothing to cancel

  struct Richer : OVLSendingViewController {};
  vlm_install_sending_banner_factory([] { return std::make_shared<Richer>(); });
  EXPECT_NE(std::dynamic_pointer_cast<Richer>(vlm_make_sending_banner()), nullptr);
  vlm_install_sending_banner_factory({});
  EXPECT_EQ(std::dynamic_pointer_cast<Richer>(vlm_make_sending_banner()), nullptr);
}

TEST_F(MessageBanners, TheEmptyBarShowsInTrashAndSpamOnly) {
  start();
  const struct {
    folder_type type;
    double top;
    const char* label;
  } cases[] = {
      {folder_type::trash, 0, "Trash"},   {folder_type::spam, 0, "Spam"},     {folder_type::inbox, -30, nullptr},
      {folder_type::sent, -30, nullptr},  {folder_type::all_mail, -30, nullptr},
  };
  auto& bar = *list->empty_controller;
  for (const auto& c : cases) {
    SCOPED_TRACE(raw_value(c.type));
    select(alice, c.type);
    EXPECT_EQ(bar.view()->frame().min_y(), c.top);
    EXPECT_EQ(list->banner_offset(bar, list->empty_view_top), c.top);
    if (c.label) EXPECT_EQ(bar.empty_label->text_layer->text(), c.label);
  }
  select(bob, folder_type::spam);
  bar.empty_btn->click_block(*bar.empty_btn);
  EXPECT_EQ(cleaned, std::vector<ObjectId>{bob.folders.at(folder_type::spam)});
}

TEST_F(MessageBanners, AnEmptyListShowsTheBackgroundAndInboxZeroOnlyForTheInbox) {
  start();
  const auto& background = list->message_sfondo_view();
  select(alice, folder_type::sent);
  EXPECT_EQ(background->opacity(), 1);
  EXPECT_TRUE(background->has_animation("sfondo_show"));
  EXPECT_FALSE(list->inbox_zero);

  select(alice, folder_type::inbox);
  EXPECT_EQ(background->opacity(), 1);
  EXPECT_TRUE(list->inbox_zero);
  EXPECT_TRUE(list->is_inbox);

  auto search = std::make_shared<VLMSearchInfo>();
  search->search_index = 7;
  list->search_field_did_start_search();
  list->search_field_did_change_search_info(search);
  commit();
  EXPECT_EQ(table().number_of_rows, 0);
  EXPECT_FALSE(list->inbox_zero);
  list->search_field_did_end_search();
  list->search_field_did_change_search_info(nullptr);
  commit();

  stack->perform_sync([&](Transaction& t) { add_thread(t, alice, {folder_type::inbox}); });
  nova::drain_main_queue();
  commit();
  ASSERT_EQ(table().number_of_rows, 1);
  EXPECT_EQ(background->opacity(), 0);
  EXPECT_FALSE(list->inbox_zero);
}

TEST_F(MessageBanners, ThePullToRefreshViewSitsOverTheTableWithItsLabel) {
  start();
  const auto& pull = list->pull_to_refresh_view();
  commit();
  EXPECT_EQ(pull->frame().size.height, 60);
  EXPECT_EQ(pull->frame().size.width, table().bounds().size.width);
  std::shared_ptr<nova::layer::Layer> label;
  for (const auto& sub : pull->sublayers()) {
    if (sub->name() == "pull") label = sub;
  }
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<OVLLabelView>(label)->text_layer->text(), "Refresh");
  EXPECT_EQ(label->frame().max_y(), 55);
  EXPECT_EQ(label->frame().size.width, 200);
}

}  // namespace
}  // namespace nova::test
