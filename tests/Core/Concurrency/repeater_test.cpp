#include "Core/Concurrency/VLMRepeater.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

struct RepeaterRig {
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<nova::DispatchQueue> queue = nova::DispatchQueue::serial("test.repeater");
  nova::NotificationCenter center;
  std::atomic<int> ticks{0};
  VLMRepeater* seen = nullptr;

  std::unique_ptr<VLMRepeater> make() {
    return std::make_unique<VLMRepeater>(
        2s, nova::RepeatMode::infinite, 0ns, queue,
        [this](VLMRepeater& repeater) {
          seen = &repeater;
          ticks.fetch_add(1);
        },
        clock);
  }
  int advance(nova::Duration by) {
    clock->advance(by);
    queue->sync([] {});
    return ticks.load();
  }
};

}  // namespace

TEST(VLMRepeater, PausesWhileTheApplicationIsInactive) {
  RepeaterRig rig;
  auto repeater = rig.make();
  repeater->observe_app_activation(rig.center);
  repeater->start();
  EXPECT_EQ(rig.advance(4s), 2);
  EXPECT_EQ(rig.seen, repeater.get());

  rig.center.post(nova::application_will_resign_active_notification);
  EXPECT_FALSE(repeater->is_running());
  EXPECT_EQ(rig.advance(60s), 2);

  rig.center.post(nova::application_did_become_active_notification);
  EXPECT_TRUE(repeater->is_running());
  EXPECT_EQ(rig.advance(1s), 2);
  EXPECT_EQ(rig.advance(1s), 3);  // at its interval again
}

TEST(VLMRepeater, UnregisteredRepeaterKeepsTickingAndFiresOnceWithoutPausing) {
  RepeaterRig rig;
  auto repeater = rig.make();
  repeater->start();
  rig.center.post(nova::application_will_resign_active_notification);
  EXPECT_EQ(rig.advance(2s), 1);
  repeater->fire(false);
  EXPECT_EQ(rig.advance(0s), 2);
  EXPECT_TRUE(repeater->is_running());
}

TEST(VLMRepeater, DestructionEndsItsObservations) {
  RepeaterRig rig;
  auto repeater = rig.make();
  repeater->observe_app_activation(rig.center);
  EXPECT_EQ(rig.center.observer_count(), 2u);
  repeater.reset();
  EXPECT_EQ(rig.center.observer_count(), 0u);
  rig.center.post(nova::application_did_become_active_notification);  // reaches nothing
}
