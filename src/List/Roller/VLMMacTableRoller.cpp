#include "List/Roller/VLMMacTableRoller.h"

#include "Core/Operations/VLMOperationChain.h"
#include "List/Roller/VLMMacTableRollerOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"

VLMMacTableRoller::VLMMacTableRoller(std::string identifier, std::weak_ptr<VLMMacTableRollerProtocol> table)
    : VLMMacTableRoller(std::move(identifier), std::move(table), nova::OperationQueue("icon_roller_queue", 1),
                        Services{}) {}

VLMMacTableRoller::VLMMacTableRoller(std::string identifier, std::weak_ptr<VLMMacTableRollerProtocol> table,
                                     nova::OperationQueue queue, Services services)
    : identifier(std::move(identifier)), table(std::move(table)), queue(std::move(queue)), services_(std::move(services)) {
  this->queue.set_max_concurrent_operation_count(1);
}

VLMMacTableRoller::~VLMMacTableRoller() {
  observations_.clear();
  roll_timer_.reset();
  queue.cancel_all_operations();
}

VLMRepeater& VLMMacTableRoller::roll_timer() {
  if (!roll_timer_) roll_timer_ = make_roll_timer();
  return *roll_timer_;
}

std::unique_ptr<VLMRepeater> VLMMacTableRoller::make_roll_timer() {
  std::weak_ptr<VLMMacTableRoller> weak_self = weak_from_this();
  auto timer = std::make_unique<VLMRepeater>(
      roll_interval, nova::RepeatMode::infinite, nova::Duration{0}, nova::DispatchQueue::main(),
      [weak_self](VLMRepeater&) {
        if (auto self = weak_self.lock()) self->roll();
      },
      services_.clock);
  timer->start();
  return timer;
}

bool VLMMacTableRoller::show_icons() const {
  VLMPreferenceData& preferences = services_.preferences ? *services_.preferences : VLMPreferenceData::shared();
  return preferences.get_integer(vlm_pref::show_icons) == 1;
}

void VLMMacTableRoller::refresh_icon(const std::optional<VLMIconSender>& sender, std::function<void()> completion) const {
  if (services_.refresh_icon) {
    services_.refresh_icon(sender, false, true, std::move(completion));
    return;
  }
  VLMIconCellUtility::refresh_message_icon(sender, false, true, std::move(completion));
}

void VLMMacTableRoller::roll() {
  if (rolling) return;
  rolling = true;
  const std::uint64_t roll_number = ++rolls_;
  queue.cancel_all_operations();

  VLMOperationList operations;
  if (auto list = table.lock()) {
    for (const auto& cell : list->visible_roller_cells()) {
      if (!cell || !show_icons() || !cell->message() || identifier != icon_roller_identifier || cell->icon_fetched()) {
        continue;
      }
      auto operation = std::make_shared<VLMMacTableRollerOperation>();
      operation->roller = weak_from_this();
      operation->cell = cell;
      operations.push_back(std::move(operation));
    }
  }
  std::weak_ptr<VLMMacTableRoller> weak_self = weak_from_this();
  add_chain(queue, operations, [weak_self, roll_number](const VLMOperationList&) {
    if (auto self = weak_self.lock()) self->chain_finished(roll_number);
  });
}

void VLMMacTableRoller::chain_finished(std::uint64_t roll_number) {
  std::weak_ptr<VLMMacTableRoller> weak_self = weak_from_this();
  nova::DispatchQueue::main()->async([weak_self, roll_number] {
    auto self = weak_self.lock();
    if (self && roll_number == self->rolls_) self->rolling = false;
  });
}

void VLMMacTableRoller::appMovedToBackground(const nova::Notification&) { queue.cancel_all_operations(); }

void VLMMacTableRoller::appMovedToForeground(const nova::Notification&) { rolling = false; }

void VLMMacTableRoller::observe_app_activation(nova::NotificationCenter& center) {
  observations_.push_back(center.add_observer(nova::application_will_resign_active_notification, nullptr,
                                              [this](const nova::Notification& n) { appMovedToBackground(n); }));
  observations_.push_back(center.add_observer(nova::application_did_become_active_notification, nullptr,
                                              [this](const nova::Notification& n) { appMovedToForeground(n); }));
}
