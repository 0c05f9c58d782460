// The start-up reset and the retry rounds of VLMActionManager.
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Retry/VLMGetActionToRetryDataOperation.h"
#include "Actions/Retry/VLMResetPendingActionDataOperation.h"
#include "Core/Logging/VLMLog.h"

#include <chrono>

namespace {

// Forwards the monitor's changes to the manager.
class RetryReachabilityListener : public VLMActionReachabilityListener {
 public:
  explicit RetryReachabilityListener(VLMActionManager& manager) : manager_(manager) {}
  void reachability_changed(bool reachable) override { manager_.reachability_changed(reachable); }

 private:
  VLMActionManager& manager_;
};

}  // namespace

std::shared_ptr<VLMRepeater> VLMActionManager::retry_timer() const {
  std::lock_guard lock(timer_mutex_);
  return retry_action_timer_;
}

void VLMActionManager::set_reachability(std::shared_ptr<VLMActionReachability> reachability) {
  std::lock_guard lock(seams_mutex_);
  reachability_ = std::move(reachability);
}

void VLMActionManager::reset_pending_actions() {
  auto reset = std::make_shared<VLMResetPendingActionDataOperation>();
  reset->limit = 100;
  // Each draft handed back re-enters as an ordinary command, gets fresh records and goes to
  // sender_queue. run_action only posts, so calling it from within the reset does not block
  // action_local_queue.
  reset->resend = [this](const std::shared_ptr<VLMLocalMessageInfo>& draft_info) {
    VLMActionCommand command;
    command.action_type = vlm_action_type::update_draft;
    command.draft_info = draft_info;
    command.calendar_action = calendar_action::accept;
    run_action(std::move(command));
  };
  reset->set_complete_block([this](VLMBaseOperation& done) { reset_pending_actions_completed(done.error()); });
  action_local_queue.add_operation(reset);
}

void VLMActionManager::reset_pending_actions_completed(const std::optional<VLMError>& error) {
  if (error) ::log_error("reset_pending_actions " + error->text());
  // Started here rather than beside the reset, so the timer's first tick comes after the reset has
  // ended.
  start_retry_timer(30);
}

void VLMActionManager::start_retry_timer(double interval_seconds) {
  // Fetched before timer_mutex_ is taken, so the two locks are not nested.
  const std::shared_ptr<VLMActionReachability> reachability = seam(reachability_);
  std::shared_ptr<VLMRepeater> timer;
  {
    std::lock_guard lock(timer_mutex_);
    if (!reachability_listener_) reachability_listener_ = std::make_shared<RetryReachabilityListener>(*this);
    if (reachability) reachability->add_listener(reachability_listener_);
    // Someone may still hold a copy from retry_timer(), so replacing the pointer alone might leave
    // the old timer ticking.
    if (retry_action_timer_) retry_action_timer_->pause();
    const auto interval = std::chrono::duration_cast<nova::Duration>(std::chrono::duration<double>(interval_seconds));
    retry_action_timer_ = std::make_shared<VLMRepeater>(
        interval, nova::RepeatMode::infinite, nova::Duration{0}, nullptr, [this](VLMRepeater&) { retry_tick(); },
        retry_clock);
    // The copy lets the timer be started and fired outside timer_mutex_, which retry_timer() also
    // takes.
    timer = retry_action_timer_;
  }
  timer->start();
  // Without this tick, waiting records would sit for a whole interval, 30 seconds after the
  // start-up reset.
  if (reachability && reachability->reachable()) {
    timer->fire(false);
    timer->start();
  }
}

void VLMActionManager::retry_tick() {
  const std::shared_ptr<VLMActionReachability> reachability = seam(reachability_);
  // Asked again on each tick, since the timer also runs with no monitor installed or while the
  // network is down.
  if (!reachability || !reachability->reachable()) return;
  auto fetch = std::make_shared<VLMGetActionToRetryDataOperation>();
  fetch->limit = 100;
  fetch->set_complete_block([this](VLMBaseOperation& done) { retry_actions_round(done); });
  action_local_queue.add_operation(fetch);
}

void VLMActionManager::retry_actions_round(VLMBaseOperation& fetch) {
  if (auto error = fetch.error()) {
    ::log_error("retry_actions_round error " + error->text());
    return;
  }
  const VLMValue result = fetch.result();
  if (const auto* shadows = result.get<Shadows>()) {
    Shadows drafts, others;
    for (const auto& shadow : *shadows) (is_draft_command(shadow->act_type) ? drafts : others).push_back(shadow);
    // A fetch of one update_draft and one mark_as_read gives two batches, one per queue. Drafts
    // alone skip this call, while an empty fetch still runs one empty batch.
    if (!others.empty() || drafts.empty()) run_actions(others, nullptr);
    // Calls queue_batch directly because run_actions without a request would choose
    // action_remote_queue. The false means a retried draft is refused once terminating, unlike a
    // draft command's own batch.
    if (!drafts.empty()) queue_batch(drafts, nullptr, sender_queue, false);
  } else {
    ::log_error("retry_actions_round action missing action_shadows " + result.text());
  }
}
