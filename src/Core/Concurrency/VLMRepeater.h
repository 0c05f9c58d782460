// The repeating timer of every periodic task (inbox timer, IDLE timer, retry timer, auto-save,
// the avatar roller, the close timer). It is the platform's repeating timer with two handlers
// that pause it while the application is inactive and start it again when it becomes active;
// an owner that wants that registers it with observe_app_activation().
//
//   auto timer = std::make_unique<VLMRepeater>(std::chrono::seconds(30), nova::RepeatMode::infinite,
//                                              nova::Duration{0}, nullptr,
//                                              [](VLMRepeater&) { retry_tick(); });
//   timer->start();
//   timer->fire(false);  // one tick at once, without pausing
#pragma once

#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Dispatch/RepeatingTimer.h"

#include <functional>
#include <memory>
#include <vector>

class VLMRepeater : public nova::RepeatingTimer {
 public:
  using Observer = std::function<void(VLMRepeater&)>;

  // `queue` nullptr: ticks come on the timer's own queue. `clock` nullptr: Clock::current().
  VLMRepeater(nova::Duration interval, nova::RepeatMode mode, nova::Duration tolerance,
              std::shared_ptr<nova::DispatchQueue> queue, Observer observer,
              std::shared_ptr<nova::Clock> clock = nullptr);
  // Ends every observation of the notification centre it was registered with, then stops.
  ~VLMRepeater() override;

  // Pauses the repeater (for the application's will-resign-active notification).
  void appMovedToBackground(const nova::Notification& notification);
  // Starts the repeater again (for the application's did-become-active notification).
  void appMovedToForeground(const nova::Notification& notification);

  // Registers the two handlers for the application's resign-active and become-active
  // notifications on `center`; they run on the posting thread.
  void observe_app_activation(nova::NotificationCenter& center = nova::NotificationCenter::default_center());

 private:
  std::vector<nova::ObserverToken> observations_;
};
