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
// queued: batches already queued run to their end, new commands still make their records.
//
// Completions (the request's block, search and clean-up completions) run on the thread that
// finishes the operation behind them. Log lines: "create action error ", "create action missing
// action_shadows ", "action error ".
#pragma once

#include "Actions/Manager/VLMActionCommand.h"
#include "Actions/Manager/VLMActionManagerSeams.h"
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

  // The 30-second retry timer, once the retry rounds have made it.
  std::shared_ptr<VLMRepeater> retry_action_timer;

  // ---- Seams (install once at start-up; null uninstalls) ----
  void set_compose_router(std::shared_ptr<VLMActionComposeRouter> router);
  void set_interface_dispatcher(std::shared_ptr<VLMActionInterfaceDispatcher> dispatcher);
  void set_search_operation_factory(std::shared_ptr<VLMSearchOperationFactory> factory);

  // ---- Commands ----
  // Any thread; returns at once. On the main queue the command becomes a request for the
  // selected folder (none: block with action_error::missing_selected_folder) and is run.
  void run_action(VLMActionCommand command);
  // The main-thread half of run_action.
  void make_run_action_info(VLMActionCommand command);
  // The router; any thread.
  void run(const std::shared_ptr<VLMRunActionInfo>& info);
  // Queues one batch (retries and undo pass no request); nothing once terminating.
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

  // ---- Quit ----
  // Quitting has begun: no new batch from now on, the retry timer paused.
  void set_terminating();
  bool terminating() const { return terminatingx_.load(); }
  // Batches queued and not yet ended.
  int acting() const;
  // The zguids of the drafts being sent.
  std::set<std::string> sending_guids() const;
  bool is_sending(const std::string& zguid) const;

  // The zguids of the drafts of the batch's send records (flattened as the run flattens it).
  static std::vector<std::string> send_draft_guids(const Shadows& shadows);

 private:
  void create_action_completed(VLMBaseOperation& operation, const std::shared_ptr<VLMRunActionInfo>& request);
  void run_actions_completed(VLMBaseOperation& operation, const std::vector<std::string>& guids,
                             const std::shared_ptr<VLMRunActionInfo>& request);
  void end_run_actions(const std::vector<std::string>& guids, const std::shared_ptr<VLMRunActionInfo>& request,
                       const std::optional<VLMError>& error);
  template <class Seam>
  std::shared_ptr<Seam> seam(const std::shared_ptr<Seam>& field) const;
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

  // Guards sending_guidx_ and actingx_ together.
  mutable std::mutex acting_mutex_;
  std::map<std::string, std::string> sending_guidx_;
  int actingx_ = 0;
  std::atomic<bool> terminatingx_{false};
};
