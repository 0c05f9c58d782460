// Undo and redo of VLMActionManager: each new record that may be undone gets an entry of its
// own in the undo manager; performing an entry registers its opposite and runs the inverse
// record.
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Actions/Retry/VLMActionUndoOperation.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/Undo/UndoManager.h"

// The lock covers only the swap. undo_manager() hands out a shared pointer, so a caller that
// already holds the previous manager keeps it alive while it finishes.
void VLMActionManager::set_undo_manager(std::shared_ptr<nova::ui::UndoManager> undo_manager) {
  std::lock_guard lock(seams_mutex_);
  undo_manager_ = std::move(undo_manager);
}

std::shared_ptr<nova::ui::UndoManager> VLMActionManager::undo_manager() const { return seam(undo_manager_); }

// Only the filter runs on the calling thread. The entries are registered in one block on the main
// queue, in the order of the shadows, and the manager is looked up inside that block, so the one
// installed by then is used. If there is none, the entries are dropped silently.
void VLMActionManager::register_created_undo(const Shadows& shadows) {
  Shadows undoable;
  for (const auto& shadow : shadows)
    if (shadow->action_is_undoable != 0 || shadow->action_is_redoable != 0) undoable.push_back(shadow);
  if (undoable.empty()) return;
  nova::DispatchQueue::main()->async([this, undoable] {
    const std::shared_ptr<nova::ui::UndoManager> manager = undo_manager();
    if (!manager) return;
    for (const auto& shadow : undoable) register_undo(*manager, true, shadow, *VLMActionUtility::ui_info(shadow->act_type));
  });
}

// Runs on the main thread from both callers. Grouping by event is off between the first and last
// line so that the explicit begin and end make one group per record: three records created
// together become three undo steps, not one. Both branches must reach the last line, which turns
// event grouping back on.
void VLMActionManager::register_undo(nova::ui::UndoManager& undo_manager, bool undo,
                                     const std::shared_ptr<VLMActionShadow>& shadow, const VLMActionUIInfo& look) {
  undo_manager.set_groups_by_event(false);
  // The callers let through a record with either flag set, but here the flag of the requested
  // direction must be exactly 1. A record with undoable 1 and redoable 0 gets its undo entry,
  // while the later request for a redo entry ends in the warning.
  const bool allowed = undo ? shadow->action_is_undoable == 1 : shadow->action_is_redoable == 1;
  if (allowed) {
    undo_manager.begin_undo_grouping();
    if (undo) {
      undo_manager.register_undo<std::shared_ptr<VLMActionShadow>>(
          [this](const std::shared_ptr<VLMActionShadow>& object) { undo_actionWithAction_shadow(object); }, shadow);
    } else {
      undo_manager.register_undo<std::shared_ptr<VLMActionShadow>>(
          [this](const std::shared_ptr<VLMActionShadow>& object) { redo_actionWithAction_shadow(object); }, shadow);
    }
    undo_manager.set_action_name(look.name);
    undo_manager.end_undo_grouping();
  } else {
    ::log_warn("cannot register undo");
  }
  undo_manager.set_groups_by_event(true);
}

void VLMActionManager::register_inverse_undo(const std::shared_ptr<VLMActionShadow>& shadow, bool undo) {
  if (shadow->action_is_undoable == 0 && shadow->action_is_redoable == 0) return;
  const std::shared_ptr<nova::ui::UndoManager> manager = undo_manager();
  if (!manager) return;
  // The block holds the manager and the shadow by shared pointer, so both outlive a wait on the
  // main queue.
  auto work = [this, manager, shadow, undo] {
    register_undo(*manager, undo, shadow, *VLMActionUtility::ui_info(shadow->act_type));
  };
  const std::shared_ptr<nova::DispatchQueue> main = nova::DispatchQueue::main();
  // When already on the main thread the opposite entry is registered at once, before perform_undo
  // queues its operation; from another thread it waits its turn on the main queue.
  if (main->is_current()) {
    work();
  } else {
    main->async(work);
  }
}

// Undoing (undo true) registers a redo entry, whose handler calls back here with undo false and
// registers an undo entry again, so a record can go back and forth. The opposite entry is
// registered without waiting for the operation, and stays even if that ends in an error.
void VLMActionManager::perform_undo(const std::shared_ptr<VLMActionShadow>& shadow, bool undo) {
  register_inverse_undo(shadow, !undo);
  auto operation = std::make_shared<VLMActionUndoOperation>();
  operation->action = shadow->action;
  operation->undo = undo;
  operation->set_complete_block([this](VLMBaseOperation& done) { undo_completed(done); });
  operation->set_queue_priority(nova::QueuePriority::very_high);
  action_local_queue.add_operation(operation);
}

// An error is logged but does not end the method; the result alone decides. If it holds shadows
// they are run as new actions, otherwise a second message is logged and nothing runs.
void VLMActionManager::undo_completed(VLMBaseOperation& operation) {
  if (auto error = operation.error()) ::log_error("undo_action error " + error->text());
  const VLMValue result = operation.result();
  if (const auto* shadows = result.get<Shadows>()) {
    run_actions(*shadows, nullptr);
  } else {
    ::log_error("undo_action action missing action_shadows " + result.text());
  }
}

void VLMActionManager::undo_actionWithAction_shadow(const std::shared_ptr<VLMActionShadow>& shadow) {
  perform_undo(shadow, true);
}

void VLMActionManager::redo_actionWithAction_shadow(const std::shared_ptr<VLMActionShadow>& shadow) {
  perform_undo(shadow, false);
}
