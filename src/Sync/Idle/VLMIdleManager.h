// Keeps one IMAP IDLE operation (VLMIdleImapOperation) for every eligible account: not the
// unified account, not an alias, enabled, and with the push state p_done. Every 2 seconds, on
// the main queue, a pass compares the operations of idle_queue with the eligible accounts,
// cancels the ones whose account is no longer eligible and starts one for each eligible account
// that has none, unless the account is still waiting after failed attempts (VLMIdleBackoff).
// The timer starts 5 seconds after `start` (or with an earlier reachability change) and pauses
// while the network is unreachable; running operations are left alone meanwhile. A wake-up asks
// the refresh cycle for the account's inbox.
#pragma once

#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Idle/VLMIdleBackoff.h"
#include "Sync/Idle/VLMIdleImapEventProtocol.h"
#include "Sync/Idle/VLMIdleSession.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VLMAccountManager;
class VLMIdleImapOperation;

class VLMIdleManager : public VLMReachabilityProtocol,
                       public VLMIdleImapEventProtocol,
                       public std::enable_shared_from_this<VLMIdleManager> {
 public:
  using InboxRefresher = std::function<void(const std::string& mail)>;

  // What the manager works with; an absent one is the product's: the process-wide account
  // manager, reachability and refresh cycle, Clock::current(), IMAP sessions, random jitter.
  struct Services {
    std::shared_ptr<VLMAccountManager> account_manager;
    VLMReachability* reachability = nullptr;
    std::shared_ptr<nova::Clock> clock;
    VLMIdleSessionFactory make_session;
    // Any thread.
    InboxRefresher refresh_inbox;
    VLMIdleBackoff::Jitter jitter;
  };

  static constexpr std::chrono::seconds timer_interval{2};
  static constexpr std::chrono::seconds timer_start_delay{5};

  // Created on first use.
  static std::shared_ptr<VLMIdleManager> shared();
  VLMIdleManager();
  explicit VLMIdleManager(Services services);
  ~VLMIdleManager() override;

  nova::OperationQueue idle_queue{"idle_queue", nova::OperationQueue::no_limit};

  // start_on_main, at once on the main thread, else on the main queue.
  void start();
  // Listens to the reachability, runs one pass, and 5 seconds later starts the timer.
  void start_on_main();
  // Any thread: starts the timer when reachable, pauses it otherwise (made first if needed).
  void reachability_changed(bool reachable) override;
  // Main thread: shadows of the accounts that get an IDLE, in the account list's order.
  std::vector<std::shared_ptr<VLMAccountShadow>> eligible_accounts();
  // Main thread: one pass.
  void reconcile();
  // The timer, made and started on first use. Any thread.
  VLMRepeater& idle_timer();
  bool has_idle_timer() const;
  // The IDLE operations not finished yet.
  std::vector<std::shared_ptr<VLMIdleImapOperation>> idle_operations() const;

  void idle_woke_up(const std::string& mail) override;
  void idle_failed(const std::string& mail, const VLMError& error) override;

 private:
  std::shared_ptr<VLMAccountManager> account_manager() const;
  VLMReachability& reachability() const;
  nova::Clock& clock() const;

  Services services_;
  VLMIdleBackoff backoff_;
  mutable std::mutex timer_mutex_;
  std::unique_ptr<VLMRepeater> idle_timer_;
};
