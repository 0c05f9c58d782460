/*
 * Drives the recurring mail sync: a 60-second repeater asks for inbox refreshes, and folder-list
 * syncs, single-folder refreshes and message cleaning are started on request. Refreshes go through
 * refresh(), which moves to the main queue, announces the start to listeners and queues the
 * operation. When that ends, the end event and the caller's completion are posted to the main
 * queue. Posted blocks hold the manager weakly, so pending work does not keep it alive, and much
 * of the work is skipped while the cycle is inactive.
 */
#include "Sync/Cycle/VLMAppCycleManager.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Cleanup/VLMCleanFolderlessMessagesActionDataOperation.h"
#include "Sync/Folders/VLMListMultipleFoldersOperation.h"
#include "Sync/Refresh/VLMMultiRefreshFolderOperation.h"

#include <chrono>
#include <utility>

std::shared_ptr<VLMAppCycleManager> VLMAppCycleManager::shared() {
  // The heap-allocated pointer is never deleted, so the shared manager is not torn down with other
  // statics at exit. Shared ownership is also what weak_from_this relies on throughout.
  static auto* cycle = new std::shared_ptr<VLMAppCycleManager>(std::make_shared<VLMAppCycleManager>());
  return *cycle;
}

VLMAppCycleManager::VLMAppCycleManager() = default;

VLMAppCycleManager::VLMAppCycleManager(Services services) : services_(std::move(services)) {}

VLMAppCycleManager::~VLMAppCycleManager() {
  // The repeater exists only after inbox_timer() has been called, hence the test.
  if (inbox_timer_) inbox_timer_->pause();
}

std::shared_ptr<VLMAccountManager> VLMAppCycleManager::account_manager() const {
  return services_.account_manager ? services_.account_manager : VLMAccountManager::shared();
}

VLMReachability& VLMAppCycleManager::reachability() const {
  return services_.reachability ? *services_.reachability : VLMReachability::shared();
}

void VLMAppCycleManager::start_cycle() {
  std::weak_ptr<VLMAppCycleManager> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Must be set before sync_folder_lists below, which refreshes the inboxes only when the cycle
    // is active.
    self->cycle_active_ = true;
    (void)self->reachability();  // the network monitor reports on the main context
    self->account_manager()->set_refresher(self);
    self->sync_folder_lists();
    self->inbox_timer().start();
  });
}

namespace {

// Waits for the two halves of a folder-list sync; the observer hears on the main queue.
struct FirstSync {
  VLMAppCycleManager::Completion observer;
  std::mutex mutex;
  // One report is expected from the folder lists and one from the inbox refresh, in either order.
  int remaining = 2;
  std::optional<VLMError> folder_list_error;
  std::optional<VLMError> refresh_error;

  // Records one half's outcome; only the second call notifies the observer. A refresh error takes
  // precedence, so when both halves fail the folder-list error is not passed on.
  void ended(bool refresh, std::optional<VLMError> error) {
    std::unique_lock lock(mutex);
    (refresh ? refresh_error : folder_list_error) = std::move(error);
    if (--remaining > 0) return;
    const std::optional<VLMError> reported = refresh_error ? refresh_error : folder_list_error;
    // `reported` is a local copy, so the lock is no longer needed while the notification is
    // posted.
    lock.unlock();
    nova::DispatchQueue::main()->async([observer = observer, reported] { observer(reported); });
  }
};

}  // namespace

void VLMAppCycleManager::notify_first_sync(Completion done) {
  std::lock_guard lock(first_sync_mutex_);
  // Kept until the next sync_folder_lists takes it; a second call before then replaces the first
  // observer.
  first_sync_ = std::move(done);
}

void VLMAppCycleManager::sync_folder_lists() {
  std::shared_ptr<FirstSync> first;
  {
    std::lock_guard lock(first_sync_mutex_);
    if (first_sync_) {
      first = std::make_shared<FirstSync>();
      // The exchange empties the member, so the observer belongs to this sync alone and later
      // syncs run without one.
      first->observer = std::exchange(first_sync_, nullptr);
    }
  }
  auto folder_lists = std::make_shared<VLMListMultipleFoldersOperation>();
  // Both halves' blocks share ownership of `first`, which keeps it alive until the later one has
  // reported.
  folder_lists->set_complete_block([first](VLMBaseOperation& done) {
    log_folder_list_error(done);
    if (first) first->ended(false, done.error());
  });
  refresh_folder_queue.add_operation(folder_lists);
  if (cycle_active()) {
    Completion inbox_done;
    if (first) inbox_done = [first](std::optional<VLMError> error) { first->ended(true, std::move(error)); };
    refresh(VLMMultipleRefreshInfo::of_type(folder_type::inbox), inbox_done);
  } else if (first) {
    // No inbox refresh is started here, so its half is reported as ended without error. Otherwise
    // `remaining` would stop at 1 and the observer would never be called.
    first->ended(true, std::nullopt);
  }
}

void VLMAppCycleManager::refresh(std::shared_ptr<const VLMMultipleRefreshInfo> request, Completion completion) {
  std::weak_ptr<VLMAppCycleManager> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, request = std::move(request), completion = std::move(completion)] {
    if (auto self = weak.lock()) self->start_refresh_operation(request, completion);
  });
}

void VLMAppCycleManager::refresh_account_inbox(const std::string& mail, Completion completion) {
  std::weak_ptr<VLMAppCycleManager> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, mail, completion = std::move(completion)] {
    auto self = weak.lock();
    if (!self) return;
    const std::shared_ptr<VLMAccountManager> accounts = self->account_manager();
    const VLMAccountRef account = accounts->account_with_mail(mail);
    if (!account || !VLMAccountManager::stack()) return;
    // The account is resolved and its inbox looked up within one read; an account that is gone
    // gives a null reference, which ends the request below.
    const VLMFolderRef inbox = nova::data::ReadContext(VLMAccountManager::stack()).read([&](nova::data::Transaction& t) {
      const VLMAccount entity = account.in(t);
      return entity ? VLMFolderRef(VLMAccountUtility::folder_of_type(entity, raw_value(folder_type::inbox)))
                    : VLMFolderRef();
    });
    if (!inbox) return;
    if (self->cycle_active()) {
      // refresh() posts to the main queue again, so the operation starts in a later block, not in
      // this one.
      self->refresh(VLMMultipleRefreshInfo::of_folder(inbox), completion);
    } else if (completion) {
      // With the cycle inactive nothing is refreshed, and the caller is told at once, without an
      // error.
      completion(std::nullopt);
    }
  });
}

void VLMAppCycleManager::inbox_timer_fired() {
  if (!cycle_active()) return;
  // An unreachable network skips this tick only; the repeater keeps going, and a later tick tries
  // again.
  if (!reachability().reachable()) return;
  ::log_info("inbox_sync");
  if (cycle_active()) refresh(VLMMultipleRefreshInfo::of_type(folder_type::inbox));
}

void VLMAppCycleManager::start_refresh_operation(std::shared_ptr<const VLMMultipleRefreshInfo> request,
                                                 Completion completion) {
  // Listeners hear the start before the operation is queued, so `true` comes ahead of the `false`
  // sent by refresh_finished.
  cycle_multi_delegate.invoke([&](XCycleProtocolEventProtocol& listener) { listener.refresh_event(request, true); });
  auto operation = std::make_shared<VLMMultiRefreshFolderOperation>();
  operation->multiple_refresh_info = request;
  std::weak_ptr<VLMAppCycleManager> weak = weak_from_this();
  operation->set_complete_block([weak, request, completion](VLMBaseOperation& done) {
    if (auto self = weak.lock()) self->refresh_finished(done, request, completion);
  });
  refresh_folder_queue.add_operation(operation);
}

void VLMAppCycleManager::refresh_finished(VLMBaseOperation& operation, std::shared_ptr<const VLMMultipleRefreshInfo> request,
                                          Completion completion) {
  // The error is copied out here so that the block posted below does not need the operation.
  const std::optional<VLMError> error = operation.error();
  if (error) ::log_error("refresh_folder_op " + error->text());
  std::weak_ptr<VLMAppCycleManager> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, request = std::move(request), completion = std::move(completion), error] {
    // Listeners hear the end before the caller's completion runs. The completion is outside this
    // test, so it still runs if the manager has gone since the block was posted.
    if (auto self = weak.lock()) {
      self->cycle_multi_delegate.invoke(
          [&](XCycleProtocolEventProtocol& listener) { listener.refresh_event(request, false); });
    }
    if (completion) completion(error);
  });
}

void VLMAppCycleManager::clean_messages(Completion completion) {
  // An inactive cycle queues no cleaning and reports no error, so a completion without an error
  // does not prove that a cleaning ran.
  if (!cycle_active()) {
    if (completion) completion(std::nullopt);
    return;
  }
  auto clean = std::make_shared<VLMCleanFolderlessMessagesActionDataOperation>();
  clean->limit = 100;
  clean->set_complete_block([completion = std::move(completion)](VLMBaseOperation& done) {
    if (completion) completion(done.error());
  });
  clean_messages_queue.add_operation(clean);
}

void VLMAppCycleManager::log_folder_info_error(VLMBaseOperation& operation) {
  if (auto error = operation.error()) ::log_error("folder_info " + error->text());
}

void VLMAppCycleManager::log_folder_list_error(VLMBaseOperation& operation) {
  if (auto error = operation.error()) ::log_error("multi sync folder list " + error->text());
}

void VLMAppCycleManager::refresh_folder(const VLMFolderRef& folder) { refresh(VLMMultipleRefreshInfo::of_folder(folder)); }

VLMRepeater& VLMAppCycleManager::inbox_timer() {
  // Created and started on the first call; later calls return the same repeater. The manager owns
  // the repeater, so its block captures a weak pointer: a strong one would form a cycle and
  // neither would be released.
  if (!inbox_timer_) {
    std::weak_ptr<VLMAppCycleManager> weak = weak_from_this();
    inbox_timer_ = std::make_unique<VLMRepeater>(
        std::chrono::seconds(60), nova::RepeatMode::infinite, nova::Duration{0}, nullptr,
        [weak](VLMRepeater&) {
          if (auto self = weak.lock()) self->inbox_timer_fired();
        },
        services_.clock);
    inbox_timer_->start();
  }
  return *inbox_timer_;
}
