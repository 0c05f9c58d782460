// New-mail notifications through a recording notifier: what one carries, when none goes out,
// the sound that is never set, and the badge.
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserNotifier.h"
#include "Sync/Notifications/VLMNotificationCenterUtility.h"
#include "support/RecordingUserNotifier.h"

#include <gtest/gtest.h>

namespace {

using nova::test::RecordingUserNotifier;

// The installed notifier, the new-mail sink and the badge are static state that outlives a test,
// so SetUp brings notifier and badge to a known start and TearDown removes notifier and sink.
class NotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nova::UserNotifier::install(notifier);
    // Clearing the badge reaches the notifier through the main queue and is recorded there as an
    // empty value. The drain lets that record arrive and the next line drops it; otherwise the
    // tests that compare the whole badges list would find one entry too many.
    VLMNotificationCenterUtility::clear_badge();
    nova::drain_main_queue();
    notifier->badges.clear();
  }
  void TearDown() override {
    VLMNewMailSink::install(nullptr);
    nova::UserNotifier::install(nullptr);
  }
  // A notice that meets every condition for delivery. Tests change one or two fields of it, so a
  // different outcome can be traced to those fields.
  static VLMNewMailNotice notice() {
    VLMNewMailNotice n;
    n.has_account = true;
    n.push_state = push_condition::p_done;
    n.has_sender = true;
    n.sender = "Sam Example";
    n.subject = "Lunch";
    n.snippet = "on Friday?";
    n.message_zguid = "z-1";
    return n;
  }
  std::shared_ptr<RecordingUserNotifier> notifier = std::make_shared<RecordingUserNotifier>();
  VLMPreferenceData preferences;
};

TEST_F(NotificationCenterTest, ANewMessageFromMessageBuildingGivesOneNotificationAndTheBadge) {
  VLMNotificationCenterUtility::install_new_mail_sink();
  // Posting just hands the notice to the sink, which leaves the delivery to the main queue:
  // nothing is recorded until the drain below.
  VLMNewMailSink::post(notice());
  EXPECT_TRUE(notifier->delivered.empty()) << "delivered off the main queue";
  nova::drain_main_queue();
  ASSERT_EQ(notifier->delivered.size(), 1u);
  const nova::UserNotification& n = notifier->delivered.front();
  EXPECT_EQ(n.title, "Sam Example");
  EXPECT_EQ(n.body, "Lunch on Friday?");
  EXPECT_EQ(n.user_info, (std::map<std::string, std::string>{{"message", "z-1"}}));
  EXPECT_FALSE(n.sound_name);
  EXPECT_EQ(notifier->badges, std::vector<std::optional<std::string>>{std::string(".")});
  EXPECT_EQ(VLMNotificationCenterUtility::badge(), std::optional<std::string>("."));
}

TEST_F(NotificationCenterTest, BodiesAreTrimmedAndMarkupArrivesAsText) {
  // Subject and snippet are joined by one space and then trimmed at the ends only. In the third
  // case the inner run of three spaces stays: the subject's last, the joining one and the
  // snippet's first. With one part empty, the trim removes the joining space.
  const struct {
    const char* subject;
    const char* snippet;
    const char* body;
  } cases[] = {{"Lunch", "", "Lunch"}, {"", "on Friday?", "on Friday?"}, {"\t Lunch ", " soon \t", "Lunch   soon"},
               {"<b>x</b>", "", "<b>x</b>"}, {"", "", ""}};
  for (const auto& c : cases) {
    VLMNewMailNotice n = notice();
    n.subject = c.subject;
    n.snippet = c.snippet;
    // A direct call delivers at once, so the result can be read without draining the queue.
    VLMNotificationCenterUtility::deliver_notification(n, &preferences);
    EXPECT_EQ(notifier->delivered.back().body, c.body) << c.subject << "|" << c.snippet;
  }
}

TEST_F(NotificationCenterTest, NoSoundWhateverThePreferenceHolds) {
  const std::vector<std::optional<VLMPreferenceValue>> values = {VLMPreferenceValue(int64_t{0}),
                                                                 VLMPreferenceValue(int64_t{1}),
                                                                 VLMPreferenceValue(std::string("0")), std::nullopt};
  for (const auto& value : values) {
    VLMPreferenceData store;
    if (value) store.set_value("pref_notification_sound", *value);
    VLMNotificationCenterUtility::deliver_notification(notice(), &store);
    EXPECT_FALSE(notifier->delivered.back().sound_name);
  }
  // Only the integer 0 clears it explicitly.
  EXPECT_TRUE(notifier->delivered[0].sound_cleared);
  // The indexes follow the order of values: 1 is the integer 1 and 2 the string "0", which is not
  // converted to a number.
  EXPECT_FALSE(notifier->delivered[1].sound_cleared);
  EXPECT_FALSE(notifier->delivered[2].sound_cleared);
}

TEST_F(NotificationCenterTest, NoPushStateOrNoAccountGivesNothingAndLeavesTheBadge) {
  // Each notice fails one condition and meets the other, which shows that either alone stops the
  // delivery.
  VLMNewMailNotice silent = notice();
  silent.push_state = push_condition::p_none;
  VLMNewMailNotice orphan = notice();
  orphan.has_account = false;
  for (const VLMNewMailNotice& n : {silent, orphan}) VLMNotificationCenterUtility::deliver_notification(n, &preferences);
  EXPECT_TRUE(notifier->delivered.empty());
  EXPECT_TRUE(notifier->badges.empty());
  EXPECT_FALSE(VLMNotificationCenterUtility::badge());
}

TEST_F(NotificationCenterTest, ASenderlessMessageHasAnEmptyTitle) {
  VLMNewMailNotice n = notice();
  n.has_sender = false;
  n.sender.clear();
  VLMNotificationCenterUtility::deliver_notification(n, &preferences);
  EXPECT_EQ(notifier->delivered.back().title, "");
}

TEST_F(NotificationCenterTest, ClearingTheBadgeWorksAlsoWithNothingDelivered) {
  VLMNotificationCenterUtility::clear_badge();
  nova::drain_main_queue();
  // The clear is sent on even when no badge was set, as exactly one empty value.
  EXPECT_EQ(notifier->badges, std::vector<std::optional<std::string>>{std::nullopt});
  VLMNotificationCenterUtility::deliver_notification(notice(), &preferences);
  VLMNotificationCenterUtility::clear_badge();
  nova::drain_main_queue();
  EXPECT_FALSE(VLMNotificationCenterUtility::badge());
  // Just the last record is compared, because the delivery may have added its own before it.
  EXPECT_EQ(notifier->badges.back(), std::nullopt);
}

}  // namespace
