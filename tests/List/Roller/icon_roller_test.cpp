// The icon roller on a manual clock: which visible cells get an icon request, one request at a
// time, the ticks during a roll, the preference and the identifier, and the application's
// resign-active and become-active notifications.
#include "List/Roller/VLMMacTableRoller.h"
#include "Platform/Dispatch/MainQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

class Cell : public VLMMacTableCellRollerProtocol {
 public:
  Cell(std::optional<std::string> mail, bool fetched) : mail(std::move(mail)), fetched(fetched) {}
  std::optional<VLMRollerMessage> message() const override {
    if (!mail) return std::nullopt;
    return VLMRollerMessage{{}, VLMIconSender{*mail, "Sender"}};
  }
  bool icon_fetched() const override { return fetched; }
  std::optional<std::string> mail;
  bool fetched;
};

class List : public VLMMacTableRollerProtocol {
 public:
  std::vector<std::shared_ptr<VLMMacTableCellRollerProtocol>> visible_roller_cells() override { return cells; }
  std::vector<std::shared_ptr<VLMMacTableCellRollerProtocol>> cells;
};

// The avatar lookup: notes each request and answers only when the test says so.
class StandInIcons {
 public:
  VLMMacTableRoller::IconRefresher refresher() {
    return [this](const std::optional<VLMIconSender>& sender, bool bw, bool fetch, std::function<void()> completion) {
      EXPECT_FALSE(bw);
      EXPECT_TRUE(fetch);
      requested.push_back(sender && sender->mail ? *sender->mail : "");
      waiting.push_back(std::move(completion));
    };
  }
  void answer_oldest() {
    ASSERT_FALSE(waiting.empty());
    auto completion = std::move(waiting.front());
    waiting.pop_front();
    completion();
  }
  std::vector<std::string> requested;  // main thread
  std::deque<std::function<void()>> waiting;
};

class IconRoller : public ::testing::Test {
 protected:
  void TearDown() override {
    roller.reset();
    nova::drain_main_queue();
  }

  // Ten rows on screen; rows 2, 5 and 8 already show their icons.
  void ten_rows() {
    for (int row = 0; row < 10; ++row) {
      list->cells.push_back(
          std::make_shared<Cell>("row" + std::to_string(row) + "@example.com", row == 2 || row == 5 || row == 8));
    }
  }
  std::vector<std::string> rows_without_icons() const {
    return {"row0@example.com", "row1@example.com", "row3@example.com", "row4@example.com",
            "row6@example.com", "row7@example.com", "row9@example.com"};
  }
  void make_roller(std::string identifier = VLMMacTableRoller::icon_roller_identifier) {
    roller = std::make_shared<VLMMacTableRoller>(std::move(identifier), list, nova::OperationQueue("test_roller"),
                                                 VLMMacTableRoller::Services{&preferences, icons.refresher(), clock});
    roller->observe_app_activation(center);
    roller->roll_timer();
  }
  void show_icons(std::int64_t value) {
    preferences.set_value(vlm_pref::show_icons, VLMPreferenceValue(value));
    preferences.wait_until_idle();
  }
  // Two seconds on, and the main queue runs the tick.
  void tick() {
    clock->advance(std::chrono::seconds(2));
    nova::drain_main_queue();
  }
  bool requests_reach(std::size_t count) {
    return nova::run_main_until([&] { return icons.requested.size() >= count; }, std::chrono::seconds(20));
  }
  // No roll under way and the queue empty (cancelled requests leave it from its own thread).
  bool idle() {
    return nova::run_main_until([&] { return !roller->rolling && roller->queue.operation_count() == 0; },
                                std::chrono::seconds(20));
  }
  bool queued(std::size_t count) {
    return nova::run_main_until([&] { return roller->queue.operation_count() == count; }, std::chrono::seconds(20));
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  VLMPreferenceData preferences;
  nova::NotificationCenter center;
  StandInIcons icons;
  std::shared_ptr<List> list = std::make_shared<List>();
  std::shared_ptr<VLMMacTableRoller> roller;
};

TEST_F(IconRoller, WithoutThePreferenceOnATickMakesNoRequestAndTheRollEndsAtOnce) {
  ten_rows();
  make_roller();
  EXPECT_TRUE(roller->roll_timer().is_running());
  EXPECT_EQ(roller->queue.max_concurrent_operation_count(), 1);
  for (std::optional<std::int64_t> value : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}}) {
    if (value) show_icons(*value);
    tick();
    EXPECT_FALSE(roller->rolling);
    EXPECT_EQ(roller->queue.operation_count(), 0u);
  }
  EXPECT_TRUE(icons.requested.empty());
}

TEST_F(IconRoller, TenRowsThreeWithIconsGiveSevenRequestsOneAfterAnotherAndATickMeanwhileDoesNothing) {
  show_icons(1);
  ten_rows();
  list->cells.push_back(std::make_shared<Cell>(std::nullopt, false));  // a row without message
  make_roller();
  tick();
  EXPECT_TRUE(roller->rolling);
  for (std::size_t answered = 0; answered < 7; ++answered) {
    ASSERT_TRUE(requests_reach(answered + 1));
    EXPECT_EQ(icons.requested.size(), answered + 1) << "one request at a time";
    EXPECT_EQ(roller->queue.executing_operations().size(), 1u);
    if (answered == 3) {
      tick();  // in the middle of the roll: the rest of the requests follow in order (below)
      EXPECT_TRUE(roller->rolling);
      EXPECT_EQ(icons.requested.size(), answered + 1);
    }
    icons.answer_oldest();
  }
  ASSERT_TRUE(idle());
  EXPECT_EQ(icons.requested, rows_without_icons());
}

TEST_F(IconRoller, ARollerWithAnotherIdentifierRequestsNothing) {
  show_icons(1);
  ten_rows();
  make_roller("OTHER_ROLLER");
  tick();
  tick();
  EXPECT_FALSE(roller->rolling);
  EXPECT_TRUE(icons.requested.empty());
}

TEST_F(IconRoller, ResigningActiveMidRollCancelsTheRestAndTheNextTickRollsAgain) {
  show_icons(1);
  ten_rows();
  make_roller();
  tick();
  ASSERT_TRUE(requests_reach(1));
  center.post(nova::application_will_resign_active_notification);
  icons.answer_oldest();  // the answer of the cancelled request changes nothing
  ASSERT_TRUE(idle()) << "the rest cancelled";
  EXPECT_EQ(icons.requested.size(), 1u);

  center.post(nova::application_did_become_active_notification);
  tick();
  ASSERT_TRUE(requests_reach(2));
  EXPECT_EQ(icons.requested[1], "row0@example.com") << "a new roll from the first row";
}

TEST_F(IconRoller, ARequestNeverAnsweredHoldsTheRollUntilTheApplicationBecomesActive) {
  show_icons(1);
  ten_rows();
  make_roller();
  tick();
  ASSERT_TRUE(requests_reach(1));
  tick();
  tick();
  EXPECT_TRUE(roller->rolling);
  EXPECT_EQ(icons.requested.size(), 1u);

  center.post(nova::application_did_become_active_notification);
  EXPECT_FALSE(roller->rolling);
  tick();
  ASSERT_TRUE(requests_reach(2));
  EXPECT_EQ(icons.requested[1], "row0@example.com");
  EXPECT_TRUE(queued(7)) << "the stuck roll cancelled, the new one queued";
  tick();  // the cancelled roll's end does not end the new one
  EXPECT_TRUE(roller->rolling);
  EXPECT_EQ(icons.requested.size(), 2u);
  icons.answer_oldest();  // the stuck one, late
  icons.answer_oldest();
  ASSERT_TRUE(requests_reach(3));
  EXPECT_EQ(icons.requested[2], "row1@example.com");
}

}  // namespace
