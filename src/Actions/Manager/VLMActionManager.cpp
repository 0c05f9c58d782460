/*
 * Carries a command from any thread to the main queue, turns it into a request and picks one of
 * three paths by the number of its type. A stored kind passes through two operations: the first
 * makes its records, and its completion registers undo and queues the second, which runs them as
 * one batch. Three separate locks split the shared state: seams_mutex_ for the installed
 * collaborators, timer_mutex_ for the retry timer, acting_mutex_ for the batch count, the sending
 * guids and the raising of the terminating flag.
 */
#include "Actions/Manager/VLMActionManager.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Emptying/VLMCleanLabelFromMessagesActionOperation.h"
#include "Actions/Manager/VLMActionComposeActions.h"
#include "Actions/Operations/VLMActionCommandRelay.h"
#include "Actions/Operations/VLMActionOperationsInstall.h"
#include "Actions/Operations/VLMCleanSearchDataOperation.h"
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Actions/Run/VLMActionMultipleRunOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

namespace {

int number_of(vlm_action_type type) { return static_cast<int>(type); }

// These tests compare raw enum values, so renumbering vlm_action_type or inserting a value in its
// middle reroutes commands without a compile error.
bool is_compose_kind(int n) { return n >= 17 && n <= 22; }

// The gaps count: 40, 59, 60 and 62 match neither this test nor the compose one, so run sends them
// down the stored-record path.
bool is_interface_kind(int n) {
  return n == 16 || (n >= 27 && n <= 39) || n == 41 || (n >= 50 && n <= 58) || n == 61 || n == 63;
}

// Lies outside both ranges above, so draft kinds still make records; the test picks the queue of
// their batch and lets it start while terminating.
bool is_draft_kind(int n) { return n >= 44 && n <= 49; }

void on_main(std::function<void()> work) { nova::DispatchQueue::main()->async(std::move(work)); }

}  // namespace

VLMActionManager& VLMActionManager::shared() {
  // A static pointer to a heap object: its initialiser runs once even when threads race for the
  // first call, and the destructor, which waits for the queues, does not run at exit.
  static VLMActionManager* manager = [] {
    vlm_install_action_operations();
    vlm_install_emptying_operations();
    auto* made = new VLMActionManager(VLMPublishedFolder::shared(),
                                      [] { return VLMAccountManager::shared()->my_selected_threads; });
    made->install_command_relay();
    // Hands over *made because calling shared() again while its static is still being initialised
    // is undefined behaviour.
    made->set_compose_router(std::make_shared<VLMActionComposeActions>(*made, VLMPublishedFolder::shared()));
    return made;
  }();
  return *manager;
}

VLMActionManager::VLMActionManager(std::shared_ptr<VLMPublishedFolder> selection,
                                   std::function<ThreadRefs()> selected_threads)
    : selection_(std::move(selection)), selected_threads_(std::move(selected_threads)) {}

void VLMActionManager::install_command_relay() {
  // run_action only posts to the main queue, so a step may ask for a command from inside a running
  // operation without waiting for it.
  VLMActionCommandRelay::install([this](vlm_action_type type, const ThreadRefs& threads) {
    VLMActionCommand command;
    command.action_type = type;
    command.threads = threads;
    run_action(std::move(command));
  });
}

VLMActionManager::~VLMActionManager() {
  {
    // The timer's destructor waits for a tick in flight; no tick comes after it.
    std::shared_ptr<VLMRepeater> timer;
    {
      // Moved out so that the wait in the timer's destructor happens without timer_mutex_;
      // retry_timer() returns null from here on. The timer goes before the queues because a tick
      // adds a fetch to action_local_queue.
      std::lock_guard lock(timer_mutex_);
      timer = std::move(retry_action_timer_);
    }
    if (timer) timer->pause();
  }
  // The order matters: completions on action_local_queue add batches to action_remote_queue and
  // sender_queue, so it is drained before those two.
  for (nova::OperationQueue* queue :
       {&search_queue, &search_clean_queue, &action_local_queue, &action_remote_queue, &sender_queue}) {
    queue->cancel_all_operations();
    queue->wait_until_all_operations_are_finished();
  }
}

template <class Seam, class Call>
void VLMActionManager::hand_over_on_main(const std::shared_ptr<Seam>& field, const std::shared_ptr<VLMRunActionInfo>& info,
                                         const char* missing, Call call) {
  // The field is captured by reference and read when the main queue gets here, so a seam installed
  // after the command was given still serves it. seam() returns a copy, which keeps the target
  // alive during the call with no lock held.
  on_main([this, &field, info, missing, call] {
    if (auto target = seam(field)) {
      call(*target, info);
    } else {
      ::log_warn(missing + std::string(vlm_action_type_text(info->action_type)));
    }
  });
}

void VLMActionManager::set_compose_router(std::shared_ptr<VLMActionComposeRouter> router) {
  std::lock_guard lock(seams_mutex_);
  // If this drops the last reference to the old router, its destructor runs under seams_mutex_, so
  // it must not call back into anything that takes that lock.
  compose_router_ = std::move(router);
}

void VLMActionManager::set_interface_dispatcher(std::shared_ptr<VLMActionInterfaceDispatcher> dispatcher) {
  std::lock_guard lock(seams_mutex_);
  interface_dispatcher_ = std::move(dispatcher);
}

void VLMActionManager::set_search_operation_factory(std::shared_ptr<VLMSearchOperationFactory> factory) {
  std::lock_guard lock(seams_mutex_);
  search_factory_ = std::move(factory);
}

// ---- Commands ------------------------------------------------------------------------------------

void VLMActionManager::run_action(VLMActionCommand command) {
  const int n = number_of(command.action_type);
  // Taken on the caller's thread, before the hop, so the quit sees the command as soon as
  // run_action returns. A mark_as_read brings the count to 1 here and run adds its own hold before
  // this one is let go, so it does not touch 0 in between.
  std::shared_ptr<void> held = is_compose_kind(n) || is_interface_kind(n) ? nullptr : hold_hand_over();
  on_main([this, command = std::move(command), held]() mutable {
    make_run_action_info(std::move(command));
    held.reset();
  });
}

std::shared_ptr<void> VLMActionManager::hold_hand_over() const {
  const std::shared_ptr<std::atomic<int>> count = handing_overx_;
  ++*count;
  // A shared_ptr built with a deleter calls it even for a null pointer, once, when the last copy
  // goes. Copies therefore share one count, and the hold itself tests as false.
  return std::shared_ptr<void>(nullptr, [count](void*) { --*count; });
}

void VLMActionManager::make_run_action_info(VLMActionCommand command) {
  // Read on the main queue, so the folder selected at this moment counts, not the one at the time
  // of the run_action call.
  const VLMShadowRef<VLMFolder> folder = selection_->folder();
  if (!folder) {
    if (command.block) command.block(VLMError(action_error::missing_selected_folder));
    return;
  }
  auto info = std::make_shared<VLMRunActionInfo>(folder);
  info->action_type = command.action_type;
  info->zguid_message = std::move(command.zguid_message);
  info->gmail_message_id = std::move(command.gmail_message_id);
  info->gmail_message_mail = std::move(command.gmail_message_mail);
  info->compose_message = command.compose_message;
  info->composer_bag = std::move(command.composer_bag);
  info->draft_info = std::move(command.draft_info);
  info->calendar_action = command.calendar_action;
  info->threads = std::move(command.threads);
  info->messages = std::move(command.messages);
  info->attachments = std::move(command.attachments);
  info->addresses = std::move(command.addresses);
  info->folder_jolly = command.folder_jolly;
  info->block = std::move(command.block);
  info->local_block = std::move(command.local_block);
  run(info);
}

void VLMActionManager::run(const std::shared_ptr<VLMRunActionInfo>& info) {
  const int n = number_of(info->action_type);
  if (is_compose_kind(n)) {
    hand_over_on_main(compose_router_, info, "no compose router for ",
                      [](VLMActionComposeRouter& router, const auto& request) { router.run_compose_action(request); });
    return;
  }
  if (is_interface_kind(n)) {
    hand_over_on_main(interface_dispatcher_, info, "no interface for ",
                      [](VLMActionInterfaceDispatcher& dispatcher, const auto& request) { dispatcher.run(request); });
    return;
  }
  auto create = std::make_shared<VLMActionCreateDataOperation>();
  create->info = info;
  // The hold is let go after create_action_completed has counted the batch, so handing_over falls
  // only once acting has risen. A caller that reads handing_over first and acting second does not
  // miss the command between them. If the completion never runs, destroying the closure gives the
  // hold back.
  create->set_complete_block([this, info, held = hold_hand_over()](VLMBaseOperation& done) mutable {
    create_action_completed(done, info);
    held.reset();
  });
  // Puts a user's command ahead of retry fetches waiting in the same one-at-a-time queue.
  create->set_queue_priority(nova::QueuePriority::very_high);
  action_local_queue.add_operation(create);
}

void VLMActionManager::create_action_completed(VLMBaseOperation& operation,
                                               const std::shared_ptr<VLMRunActionInfo>& request) {
  if (auto error = operation.error()) {
    ::log_error("create action error " + error->text());
    return;
  }
  // shadows points into this value, so it has to stay alive until run_actions has returned.
  const VLMValue result = operation.result();
  const auto* shadows = result.get<Shadows>();
  if (!shadows) {
    ::log_error("create action missing action_shadows " + result.text());
    return;
  }
  // Tells the caller that the records are made, before the batch has run; request->block reports
  // the end of the batch later.
  if (request && request->local_block) request->local_block();
  register_created_undo(*shadows);
  run_actions(*shadows, request);
}

std::vector<std::string> VLMActionManager::send_draft_guids(const Shadows& shadows) {
  std::vector<std::string> guids;
  // Send records can sit inside other records, hence the flattening. One without draft_shadow has
  // no guid and is passed over.
  for (const auto& shadow : VLMActionUtility::flatten_actions(shadows)) {
    if (shadow->act_type == vlm_action_type::send_draft && shadow->draft_shadow)
      guids.push_back(shadow->draft_shadow->zguid);
  }
  return guids;
}

void VLMActionManager::run_actions(const Shadows& shadows, const std::shared_ptr<VLMRunActionInfo>& request) {
  // Without a request this is false, so the batch goes to action_remote_queue and is refused once
  // terminating, whatever records it holds. That is why retry_actions_round queues its drafts
  // itself.
  const bool sender = request && is_draft_kind(number_of(request->action_type));
  // A draft's upload or send asked for while quitting (the quit's own composer saves) still
  // runs, and the quit waits for it: dropped, the draft would stay on this machine only.
  queue_batch(shadows, request, sender ? sender_queue : action_remote_queue, sender);
}

bool VLMActionManager::is_draft_command(vlm_action_type type) { return is_draft_kind(number_of(type)); }

void VLMActionManager::queue_batch(const Shadows& shadows, const std::shared_ptr<VLMRunActionInfo>& request,
                                   nova::OperationQueue& queue, bool runs_while_terminating) {
  const std::vector<std::string> guids = send_draft_guids(shadows);
  {
    // The flag is tested and the batch counted under the lock set_terminating takes. A batch is
    // thus either already in acting when the flag goes up or sees the flag and is refused before
    // anything is counted.
    std::lock_guard lock(acting_mutex_);
    if (terminatingx_.load() && !runs_while_terminating) return;
    ++actingx_;
    for (const std::string& guid : guids) sending_guidx_[guid] = "";
  }
  auto run = std::make_shared<VLMActionMultipleRunOperation>();
  run->action_multiple_shadow = shadows;
  // Keeps the guids by value, so the end erases the same keys that were added above, even if the
  // records change during the run.
  run->set_complete_block(
      [this, guids, request](VLMBaseOperation& done) { run_actions_completed(done, guids, request); });
  queue.add_operation(run);
}

void VLMActionManager::run_actions_completed(VLMBaseOperation& operation, const std::vector<std::string>& guids,
                                             const std::shared_ptr<VLMRunActionInfo>& request) {
  const std::optional<VLMError> error = operation.error();
  if (error) ::log_error("action error " + error->text());
  end_run_actions(guids, request, error);
}

void VLMActionManager::end_run_actions(const std::vector<std::string>& guids,
                                       const std::shared_ptr<VLMRunActionInfo>& request,
                                       const std::optional<VLMError>& error) {
  {
    // Must run once per counted batch. The lock is released before the block is called, so the
    // block may ask acting() or is_sending(), or queue another batch, without deadlocking, and
    // finds this batch already gone.
    std::lock_guard lock(acting_mutex_);
    --actingx_;
    for (const std::string& guid : guids) sending_guidx_.erase(guid);
  }
  if (request && request->block) request->block(error);
}

void VLMActionManager::set_read(bool unread, std::optional<ThreadRefs> threads,
                                std::function<void(const std::optional<VLMError>&)> block) {
  // Only an absent list falls back to the selection; an empty list is taken as given.
  ThreadRefs refs = threads ? std::move(*threads) : (selected_threads_ ? selected_threads_() : ThreadRefs{});
  bool in_unread = false;
  if (auto stack = nova::data::Stack::default_stack()) {
    in_unread = stack->perform_read([&](nova::data::Transaction& t) {
      std::vector<VLMThread> entities;
      for (const auto& ref : refs)
        if (VLMThread thread = ref.in(t)) entities.push_back(thread);
      return VLMThreadUtility::threads_in_unread(entities);
    });
  }
  // With unread true and threads found unread, both sides are true and nothing is queued; with
  // unread false they differ and mark_as_read goes out. Without a store in_unread stays false, so
  // only marking as unread goes on.
  if (in_unread == unread) return;
  VLMActionCommand command;
  command.action_type = unread ? vlm_action_type::mark_as_unread : vlm_action_type::mark_as_read;
  command.threads = std::move(refs);
  command.calendar_action = calendar_action::accept;
  command.block = std::move(block);
  run_action(std::move(command));
}

void VLMActionManager::search(const std::shared_ptr<VLMSearchInfo>& search_info, SearchCompletion completion) {
  // Comes before the factory is asked, so earlier searches stop even when no new one follows.
  search_queue.cancel_all_operations();
  auto factory = seam(search_factory_);
  if (!factory) {
    ::log_warn("no search operation for search");
    return;
  }
  VLMOperationPtr op = factory->make_search_operation(search_info);
  if (!op) return;
  op->cancel_interrupt_chain = false;
  op->error_interrupt_chain = false;
  op->propagate_error_to_parent = false;
  op->set_complete_block([completion = std::move(completion)](VLMBaseOperation& done) {
    if (completion) completion(done.error());
  });
  search_queue.add_operation(op);
}

void VLMActionManager::clean_search(std::int64_t search_index, bool wipe_all, CleanCompletion completion) {
  search_queue.cancel_all_operations();
  // Index 0 without wipe_all completes on the calling thread before this returns; index 0 with
  // wipe_all still queues the operation.
  if (search_index == 0 && !wipe_all) {
    if (completion) completion(std::nullopt, std::nullopt);
    return;
  }
  auto op = std::make_shared<VLMCleanSearchDataOperation>();
  op->search_index = search_index;
  op->wipe_all = wipe_all;
  op->set_complete_block([completion = std::move(completion)](VLMBaseOperation& done) {
    if (!completion) return;
    completion(static_cast<VLMCleanSearchDataOperation&>(done).typed_result(), done.error());
  });
  search_clean_queue.add_operation(op);
}

void VLMActionManager::reachability_changed(bool reachable) {
  const std::shared_ptr<VLMRepeater> timer = retry_timer();
  // Until start_retry_timer has made a timer, changes are ignored. The local copy keeps the timer
  // alive if it is replaced meanwhile.
  if (terminatingx_.load() || !timer) return;
  if (reachable) {
    timer->fire(false);
    timer->start();
  } else {
    timer->pause();
  }
}

// ---- Quit ----------------------------------------------------------------------------------------

void VLMActionManager::set_terminating() {
  {
    std::lock_guard lock(acting_mutex_);
    // Stored under the lock although atomic, to pair with the test in queue_batch. It also
    // precedes the pause, so a later reachability change returns early instead of restarting the
    // timer.
    terminatingx_.store(true);
  }
  if (const std::shared_ptr<VLMRepeater> timer = retry_timer()) timer->pause();
}

int VLMActionManager::acting() const {
  std::lock_guard lock(acting_mutex_);
  return actingx_;
}

std::set<std::string> VLMActionManager::sending_guids() const {
  std::lock_guard lock(acting_mutex_);
  std::set<std::string> guids;
  for (const auto& [guid, value] : sending_guidx_) guids.insert(guid);
  return guids;
}

// True from the moment the batch is queued, not from when the sending starts, until
// end_run_actions.
bool VLMActionManager::is_sending(const std::string& zguid) const {
  std::lock_guard lock(acting_mutex_);
  return sending_guidx_.count(zguid) > 0;
}
