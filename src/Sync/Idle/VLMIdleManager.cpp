#include "Sync/Idle/VLMIdleManager.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Sync/Idle/VLMIdleImapOperation.h"

#include <map>
#include <set>

std::shared_ptr<VLMIdleManager> VLMIdleManager::shared() {
  static auto* manager = new std::shared_ptr<VLMIdleManager>(std::make_shared<VLMIdleManager>());
  return *manager;
}

VLMIdleManager::VLMIdleManager() : VLMIdleManager(Services{}) {}

VLMIdleManager::VLMIdleManager(Services services) : services_(std::move(services)), backoff_(services_.jitter) {}

VLMIdleManager::~VLMIdleManager() {
  std::lock_guard lock(timer_mutex_);
  if (idle_timer_) idle_timer_->pause();
}

std::shared_ptr<VLMAccountManager> VLMIdleManager::account_manager() const {
  return services_.account_manager ? services_.account_manager : VLMAccountManager::shared();
}

VLMReachability& VLMIdleManager::reachability() const {
  return services_.reachability ? *services_.reachability : VLMReachability::shared();
}

nova::Clock& VLMIdleManager::clock() const { return services_.clock ? *services_.clock : *nova::Clock::current(); }

void VLMIdleManager::start() {
  if (nova::is_main_thread()) {
    start_on_main();
    return;
  }
  std::weak_ptr<VLMIdleManager> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock()) self->start_on_main();
  });
}

void VLMIdleManager::start_on_main() {
  reachability().multi_delegate.add(shared_from_this());
  reconcile();
  std::weak_ptr<VLMIdleManager> weak = weak_from_this();
  nova::DispatchQueue::main()->after(
      timer_start_delay,
      [weak] {
        if (auto self = weak.lock()) self->idle_timer().start();
      },
      services_.clock);
}

void VLMIdleManager::reachability_changed(bool reachable) {
  VLMRepeater& timer = idle_timer();
  if (reachable) {
    timer.start();
  } else {
    timer.pause();
  }
}

VLMRepeater& VLMIdleManager::idle_timer() {
  std::lock_guard lock(timer_mutex_);
  if (!idle_timer_) {
    std::weak_ptr<VLMIdleManager> weak = weak_from_this();
    idle_timer_ = std::make_unique<VLMRepeater>(
        timer_interval, nova::RepeatMode::infinite, nova::Duration{0}, nova::DispatchQueue::main(),
        [weak](VLMRepeater&) {
          if (auto self = weak.lock()) self->reconcile();
        },
        services_.clock);
    idle_timer_->start();
  }
  return *idle_timer_;
}

bool VLMIdleManager::has_idle_timer() const {
  std::lock_guard lock(timer_mutex_);
  return static_cast<bool>(idle_timer_);
}

std::vector<std::shared_ptr<VLMAccountShadow>> VLMIdleManager::eligible_accounts() {
  std::vector<std::shared_ptr<VLMAccountShadow>> eligible;
  if (!VLMAccountManager::stack()) return eligible;
  nova::data::ListMonitor& monitor = *account_manager()->monitor();
  monitor.read_rows(0, monitor.count(), [&](std::vector<nova::data::Object>& objects) {
    for (const nova::data::Object& object : objects) {
      const VLMAccount account(object);
      if (!account) continue;
      if (account.accountType() == raw_value(account_type::all)) continue;
      if (account.alias() == 1) continue;
      if (account.accountState() != raw_value(account_state::enabled)) continue;
      if (account.pushState() != raw_value(push_condition::p_done)) continue;
      eligible.push_back(VLMAccountShadow::make(account));
    }
  });
  return eligible;
}

std::vector<std::shared_ptr<VLMIdleImapOperation>> VLMIdleManager::idle_operations() const {
  std::vector<std::shared_ptr<VLMIdleImapOperation>> operations;
  for (const auto& operation : idle_queue.operations()) {
    if (auto idle = std::dynamic_pointer_cast<VLMIdleImapOperation>(operation)) operations.push_back(std::move(idle));
  }
  return operations;
}

void VLMIdleManager::reconcile() {
  std::map<std::string, std::shared_ptr<VLMAccountShadow>> eligible;
  for (auto& shadow : eligible_accounts()) eligible[shadow->mail] = std::move(shadow);

  // Every operation not finished counts, also one queued that has not started yet: counting
  // only the executing ones would start a second operation for an account whose first one the
  // queue has not started by the next pass.
  std::set<std::string> running;
  for (const auto& operation : idle_operations()) {
    const std::string mail = operation->mail();
    if (!eligible.contains(mail) && !operation->cancel_requested()) operation->cancel();
    running.insert(mail);
  }

  const nova::TimePoint now = clock().now();
  for (const auto& [mail, shadow] : eligible) {
    if (running.contains(mail) || !backoff_.may_connect(mail, now)) continue;
    auto operation = std::make_shared<VLMIdleImapOperation>(
        VLMIdleImapOperation::Services{services_.make_session, services_.clock});
    operation->account_shadow = shadow;
    operation->idle_event_delegate = weak_from_this();
    idle_queue.add_operation(operation);
  }
}

void VLMIdleManager::idle_woke_up(const std::string& mail) {
  backoff_.succeeded(mail);
  if (services_.refresh_inbox) {
    services_.refresh_inbox(mail);
  } else {
    VLMAppCycleManager::shared()->refresh_account_inbox(mail, [](std::optional<VLMError>) {});
  }
}

void VLMIdleManager::idle_failed(const std::string& mail, const VLMError&) { backoff_.failed(mail, clock().now()); }
