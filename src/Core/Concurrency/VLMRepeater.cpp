/*
 * Adapts the platform's repeating timer so that its observer receives a VLMRepeater, and lets
 * application notifications pause and restart it. The observation tokens are kept in the object,
 * because the registered handlers hold a bare pointer to it.
 */
#include "Core/Concurrency/VLMRepeater.h"

VLMRepeater::VLMRepeater(nova::Duration interval, nova::RepeatMode mode, nova::Duration tolerance,
                         std::shared_ptr<nova::DispatchQueue> queue, Observer observer,
                         std::shared_ptr<nova::Clock> clock)
    : nova::RepeatingTimer(
          interval, mode, tolerance, std::move(queue),
          [observer = std::move(observer)](nova::RepeatingTimer& timer) {
            // The downcast holds because this block is handed only to the base of a VLMRepeater.
            if (observer) observer(static_cast<VLMRepeater&>(timer));
          },
          std::move(clock)) {}

VLMRepeater::~VLMRepeater() {
  // Observations go first; in the other order an activation arriving in between could start the
  // stopped timer again.
  observations_.clear();
  stop();
}

void VLMRepeater::appMovedToBackground(const nova::Notification&) { pause(); }

void VLMRepeater::appMovedToForeground(const nova::Notification&) { start(); }

void VLMRepeater::observe_app_activation(nova::NotificationCenter& center) {
  observations_.push_back(center.add_observer(nova::application_will_resign_active_notification, nullptr,
                                              [this](const nova::Notification& n) { appMovedToBackground(n); }));
  observations_.push_back(center.add_observer(nova::application_did_become_active_notification, nullptr,
                                              [this](const nova::Notification& n) { appMovedToForeground(n); }));
}
