// The one process-wide entry of every user command on mail. run_action turns a command into a
// request for the selected folder on the main thread; run routes it: compose kinds to the
// compose router, interface kinds to the interface dispatcher (both on the main queue), every
// other kind into stored records (VLMActionCreateDataOperation on action_local_queue at very
// high priority) whose batch then runs on action_remote_queue, or on sender_queue for a
// request of a draft kind.
//
// It counts the batches queued and not yet ended (acting) and the drafts whose send record is
// in such a batch (sending guids); both change under one lock and are read consistently from
// any thread (the quit checks, the draft-edit guard). Once terminating is set no new batch is
// queued, but for the batches of the draft commands (uploads, sends and the like, which the
// quit's own composer saves ask for): batches already queued run to their end, new commands
// still make their records. Commands taken and not yet queued as a batch are counted too
// (handing_over), so that the quit can wait until every record is made and its batch counted.
//
// Completions (the request's block, search and clean-up completions) run on the thread that
// finishes the operation behind them. Log lines: "create action error ", "create action missing
// action_shadows ", "action error ".
#pragma once

#include "Actions/Manager/VLMActionCommand.h"
#include "Actions/Manager/VLMActionManagerSeams.h"
#include "Actions/Manager/VLMActionReachability.h"
#include "Actions/Records/VLMRunActionInfo.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class VLMActionUIInfo;
namespace nova {
class Clock;
}
namespace nova::ui {
class UndoManager;
}

class VLMActionManager {
 public:
  using Shadows = std::vector<std::shared_ptr<VLMActionShadow>>;
  using ThreadRefs = VLMRunActionInfo::Refs<VLMThread>;
  using SearchCompletion = std::function<void(const std::optional<VLMError>&)>;
  using CleanCompletion = std::function<void(std::optional<std::int64_t>, const std::optional<VLMError>&)>;

  // The process-wide manager (created on first use, never released); it reads the account
  // manager's selection and runs the operations this subsystem registers.
  static VLMActionManager& shared();

  // A manager of its own (tests): the selected folder is read from `selection`, the selected
  // threads from `selected_threads` (used by set_read without threads).
  VLMActionManager(std::shared_ptr<VLMPublishedFolder> selection, std::function<ThreadRefs()> selected_threads);
  // Cancels and waits for what its queues still hold.
  ~VLMActionManager();
  VLMActionManager(const VLMActionManager&) = delete;
  VLMActionManager& operator=(const VLMActionManager&) = delete;

  // ---- Queues (each one operation at a time) ----
  nova::OperationQueue action_remote_queue{"", 1};
  nova::OperationQueue action_local_queue{"", 1};
  nova::OperationQueue search_queue{"", 1};
  nova::OperationQueue search_clean_queue{"", 1};
  nova::OperationQueue sender_queue{"", 1};

  // The 30-second retry timer, once start_retry_timer has made it (read and replaced under a
  // lock: use retry_timer()).
  std::shared_ptr<VLMRepeater> retry_timer() const;
  // The clock of the retry timer (null: nova::Clock::current() when the timer is made).
  std::shared_ptr<nova::Clock> retry_clock;

  // Makes this manager the one that takes the commands the actions' own steps ask for
  // (VLMActionCommandRelay); shared() does it for itself. The manager must outlive the relay's
  // use (a test installs an empty relay before destroying its manager).
  void install_command_relay();

  // ---- Seams (install once at start-up; null uninstalls) ----
  void set_compose_router(std::shared_ptr<VLMActionComposeRouter> router);
  void set_interface_dispatcher(std::shared_ptr<VLMActionInterfaceDispatcher> dispatcher);
  void set_search_operation_factory(std::shared_ptr<VLMSearchOperationFactory> factory);
  // The undo manager of the main window (or the application's own until the window comes);
  // null: no undo is registered. Main thread.
  void set_undo_manager(std::shared_ptr<nova::ui::UndoManager> undo_manager);
  std::shared_ptr<nova::ui::UndoManager> undo_manager() const;
  // The reachability monitor the retry timer listens to (null: none, every tick does nothing).
  void set_reachability(std::shared_ptr<VLMActionReachability> reachability);

  // ---- Commands ----
  // Any thread; returns at once. On the main queue the command becomes a request for the
  // selected folder (none: block with action_error::missing_selected_folder) and is run.
  void run_action(VLMActionCommand command);
  // The main-thread half of run_action.
  void make_run_action_info(VLMActionCommand command);
  // The router; any thread.
  void run(const std::shared_ptr<VLMRunActionInfo>& info);
  // Queues one batch (retries and undo pass no request); once terminating, only the batch of a
  // draft command's request.
  void run_actions(const Shadows& shadows, const std::shared_ptr<VLMRunActionInfo>& request);
  // Marks the threads (the selected ones when absent) read or unread, unless they already are;
  // then block is not called either. Main thread.
  void set_read(bool unread, std::optional<ThreadRefs> threads, std::function<void(const std::optional<VLMError>&)> block);
  // Cancels the searches queued and running, then queues one for the search info.
  void search(const std::shared_ptr<VLMSearchInfo>& search_info, SearchCompletion completion);
  // Cancels the searches, then clears what the search left in the store; with index 0 and
  // without wipe_all it completes at once with no count and no error.
  void clean_search(std::int64_t search_index, bool wipe_all, CleanCompletion completion);
  // The reachability monitor's change: a retry tick at once and the timer started when the
  // network came back, the timer paused when it went; nothing once terminating.
  void reachability_changed(bool reachable);

  // ---- Start-up reset and retry (Retry/) ----
  // Queues the start-up reset (limit 100) on action_local_queue; its completion is
  // reset_pending_actions_completed.
  void reset_pending_actions();
  // Logs "reset_pending_actions " + the error of a failed reset; then the 30-second retry timer
  // starts in either case.
  void reset_pending_actions_completed(const std::optional<VLMError>& error);
  // Listens to the reachability monitor, makes and starts a new retry timer (replacing an
  // earlier one) and, when the network is reachable, gives one tick at once.
  void start_retry_timer(double interval_seconds);
  // One tick: while the network is reachable, queues the retry fetch (limit 100) on
  // action_local_queue with retry_actions_round as its completion; else nothing.
  void retry_tick();
  // The finished retry fetch: its records run as a batch without request, or the error logged
  // "retry_actions_round error " (a result that is no list: "retry_actions_round action missing
  // action_shadows "). The draft commands among them (uploads and deletions standing alone) run
  // as a batch of their own on sender_queue, one after another with the composer's own saves,
  // so that two uploads of one draft never both create it on Gmail.
  void retry_actions_round(VLMBaseOperation& fetch);

  // ---- Undo and redo (main thread unless said) ----
  // One undo (undo) or redo (not undo) entry of its own group named after the command, when the
  // record is undoable (redoable); else the warning "cannot register undo". Grouping by event is
  // off around it.
  void register_undo(nova::ui::UndoManager& undo_manager, bool undo, const std::shared_ptr<VLMActionShadow>& shadow,
                     const VLMActionUIInfo& look);
  // The entry that takes back what performing `shadow` with the opposite flag does; nothing for a
  // record neither undoable nor redoable or without undo manager. Any thread (hops to the main
  // queue when needed).
  void register_inverse_undo(const std::shared_ptr<VLMActionShadow>& shadow, bool undo);
  // Registers the opposite entry, then queues the undo operation (very high priority) on
  // action_local_queue with undo_completed as its completion.
  void perform_undo(const std::shared_ptr<VLMActionShadow>& shadow, bool undo);
  // Logs "undo_action error " + the error of a failed undo operation; runs its records as a batch
  // without request, or logs "undo_action action missing action_shadows " + the result.
  void undo_completed(VLMBaseOperation& operation);
  // What the undo manager calls.
  void undo_actionWithAction_shadow(const std::shared_ptr<VLMActionShadow>& shadow);
  void redo_actionWithAction_shadow(const std::shared_ptr<VLMActionShadow>& shadow);

  // ---- Quit ----
  // Quitting has begun: no new batch from now on, the retry timer paused.
  void set_terminating();
  bool terminating() const { return terminatingx_.load(); }
  // Batches queued and not yet ended.
  int acting() const;
  // Commands of stored kinds taken (run_action, run) whose records are not made yet or whose
  // batch is not queued yet.
  int handing_over() const { return handing_overx_->load(); }
  // The zguids of the drafts being sent.
  std::set<std::string> sending_guids() const;
  bool is_sending(const std::string& zguid) const;

  // The zguids of the drafts of the batch's send records (flattened as the run flattens it).
  static std::vector<std::string> send_draft_guids(const Shadows& shadows);
  // The draft commands (find, get, create, update, delete and send a draft), whose batches run
  // on sender_queue.
  static bool is_draft_command(vlm_action_type type);

 private:
  // Counts the batch and queues it on `queue`; once terminating only when
  // runs_while_terminating.
  void queue_batch(const Shadows& shadows, const std::shared_ptr<VLMRunActionInfo>& request, nova::OperationQueue& queue,
                   bool runs_while_terminating);
  void create_action_completed(VLMBaseOperation& operation, const std::shared_ptr<VLMRunActionInfo>& request);
  void run_actions_completed(VLMBaseOperation& operation, const std::vector<std::string>& guids,
                             const std::shared_ptr<VLMRunActionInfo>& request);
  void end_run_actions(const std::vector<std::string>& guids, const std::shared_ptr<VLMRunActionInfo>& request,
                       const std::optional<VLMError>& error);
  // One more command in hand-over until the returned hold is let go.
  std::shared_ptr<void> hold_hand_over() const;
  // Registers undo for the created records that may be undone or redone (main queue).
  void register_created_undo(const Shadows& shadows);
  template <class Seam>
  std::shared_ptr<Seam> seam(const std::shared_ptr<Seam>& field) const {
    std::lock_guard lock(seams_mutex_);
    return field;
  }
  // On the main queue: `call` with the installed seam, or the warning `missing` + the type.
  template <class Seam, class Call>
  void hand_over_on_main(const std::shared_ptr<Seam>& field, const std::shared_ptr<VLMRunActionInfo>& info,
                         const char* missing, Call call);

  const std::shared_ptr<VLMPublishedFolder> selection_;
  const std::function<ThreadRefs()> selected_threads_;

  mutable std::mutex seams_mutex_;
  std::shared_ptr<VLMActionComposeRouter> compose_router_;
  std::shared_ptr<VLMActionInterfaceDispatcher> interface_dispatcher_;
  std::shared_ptr<VLMSearchOperationFactory> search_factory_;
  std::shared_ptr<nova::ui::UndoManager> undo_manager_;
  std::shared_ptr<VLMActionReachability> reachability_;

  // Guards retry_action_timer_.
  mutable std::mutex timer_mutex_;
  std::shared_ptr<VLMRepeater> retry_action_timer_;
  // Forwards the reachability monitor's changes to reachability_changed while this lives.
  std::shared_ptr<VLMActionReachabilityListener> reachability_listener_;

  // Guards sending_guidx_ and actingx_ together.
  mutable std::mutex acting_mutex_;
  std::map<std::string, std::string> sending_guidx_;
  int actingx_ = 0;
  std::atomic<bool> terminatingx_{false};
  // Shared with the holds, which may outlive the manager on the main queue.
  const std::shared_ptr<std::atomic<int>> handing_overx_ = std::make_shared<std::atomic<int>>(0);
};
