/*
 * Equips the shared action manager with undo and reachability, then resets its pending actions,
 * which comes last so that both are in place by then.
 */
#include "App/Startup/VLMActionsAfterStartup.h"

#include "Actions/Manager/VLMActionManager.h"
#include "App/Startup/VLMReachabilityActionAdapter.h"
#include "Platform/UI/Undo/UndoManager.h"

void vlm_start_actions_after_startup() {
  VLMActionManager& manager = VLMActionManager::shared();
  // An undo manager that is already set is kept.
  if (!manager.undo_manager()) manager.set_undo_manager(std::make_shared<nova::ui::UndoManager>());
  manager.set_reachability(VLMReachabilityActionAdapter::make(VLMReachability::shared()));
  manager.reset_pending_actions();
}
