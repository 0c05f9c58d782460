// The refresh cycle of the running application, one per process. Every refresh of folders goes
// through `refresh`: the listeners hear on the main queue that it starts, one
// VLMMultiRefreshFolderOperation runs on refresh_folder_queue (four at a time, folder-list syncs
// included), and when it has ended its error is logged ("refresh_folder_op " + text), the
// listeners hear that it ended and the caller's completion gets the error (main queue).
//
// start_cycle (once, at start-up) marks the cycle active for good, installs it on the account
// manager (a folder selection then refreshes the folder), starts the folder-list sync beside the
// first refresh of every enabled inbox, and starts the 60-second inbox timer. The timer ticks
// on its own queue; a tick refreshes every enabled inbox while the network is reachable
// (logging "inbox_sync"), and does nothing otherwise.
//
// The other queues are lent to other parts: info_folder_queue (folder counters after actions),
// refresh_push_queue (the push pass) and clean_messages_queue (removal of folderless messages
// when the application resigns active, clean_messages).
#pragma once

#include "Accounts/Manager/VLMFolderRefreshProtocol.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Errors/VLMError.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MulticastDelegate.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Sync/Cycle/XCycleProtocolEventProtocol.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class VLMAccountManager;
class VLMBaseOperation;
class VLMReachability;

class VLMAppCycleManager : public VLMFolderRefreshProtocol, public std::enable_shared_from_this<VLMAppCycleManager> {
 public:
  using Completion = std::function<void(std::optional<VLMError>)>;

  // What the cycle works with; an absent one is the process-wide one, looked up when needed
  // (the account manager and the reachability on the main queue, the clock when the timer is
  // made).
  struct Services {
    std::shared_ptr<VLMAccountManager> account_manager;
    VLMReachability* reachability = nullptr;
    std::shared_ptr<nova::Clock> clock;
  };

  // Created on first use (any thread).
  static std::shared_ptr<VLMAppCycleManager> shared();
  VLMAppCycleManager();
  explicit VLMAppCycleManager(Services services);
  ~VLMAppCycleManager() override;

  nova::OperationQueue clean_messages_queue{"clean_messages_queue", 1};
  nova::OperationQueue info_folder_queue{"info_folder_queue", 1};
  nova::OperationQueue refresh_folder_queue{"refresh_folder_queue", 4};
  nova::OperationQueue refresh_push_queue{"refresh_push_queue", 1};
  nova::MulticastDelegate<XCycleProtocolEventProtocol> cycle_multi_delegate;

  // True once start_cycle has run on the main queue; never cleared. Any thread.
  bool cycle_active() const override { return cycle_active_.load(); }

  // Asynchronously on the main queue: active, installed on the account manager, the folder
  // lists with the first inbox refresh, the inbox timer started.
  void start_cycle();
  // The folder-list sync of every enabled account (its error logged "multi sync folder list "),
  // and, while active, the refresh of every enabled inbox beside it.
  void sync_folder_lists();
  // Returns at once; on the main queue start_refresh_operation. Runs whether or not the cycle
  // is active.
  void refresh(std::shared_ptr<const VLMMultipleRefreshInfo> request, Completion completion = nullptr);
  // On the main queue: the inbox of the first non-alias account with exactly that mail;
  // refreshed while active, else the completion is called at once without error. No such
  // account or inbox: nothing at all, the completion is not called.
  void refresh_account_inbox(const std::string& mail, Completion completion = nullptr);
  // The inbox timer's tick (its own queue).
  void inbox_timer_fired();
  // Main queue: listeners told of the start, the refresh queued.
  void start_refresh_operation(std::shared_ptr<const VLMMultipleRefreshInfo> request, Completion completion);
  // The completion of a refresh (any thread).
  void refresh_finished(VLMBaseOperation& operation, std::shared_ptr<const VLMMultipleRefreshInfo> request,
                        Completion completion);
  // While active, queues the removal of folderless messages (limit 100) whose end calls the
  // completion with its error; otherwise calls the completion at once without error.
  void clean_messages(Completion completion);

  // Complete blocks: an error is logged "folder_info " + text, and "multi sync folder list " +
  // text.
  static void log_folder_info_error(VLMBaseOperation& operation);
  static void log_folder_list_error(VLMBaseOperation& operation);

  // The selected folder's refresh (a folder selection in the account manager).
  void refresh_folder(const VLMFolderRef& folder) override;

  // Called once, on the main queue, when the folder-list sync and the inbox refresh that the
  // next sync_folder_lists starts have both ended: with the refresh's error, else the
  // folder-list sync's, else none. (The launch report waits on it.)
  void notify_first_sync(Completion done);

  // The inbox timer, made and started on first use (main queue).
  VLMRepeater& inbox_timer();
  bool has_inbox_timer() const { return static_cast<bool>(inbox_timer_); }

 private:
  std::shared_ptr<VLMAccountManager> account_manager() const;
  VLMReachability& reachability() const;

  Services services_;
  std::atomic<bool> cycle_active_{false};
  std::unique_ptr<VLMRepeater> inbox_timer_;
  std::mutex first_sync_mutex_;
  Completion first_sync_;
};
