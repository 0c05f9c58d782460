/*
 * Passes shortcut commands to the action manager and answers what the shortcuts need to know about
 * the selection. The manager and the selection source can be given at construction; otherwise the
 * shared ones are looked up at each use. Only the starred test reads the store.
 */
#include "App/Shortcuts/VLMShortcutCommands.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMActionManager.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Data/Stack.h"
#include "Store/Threads/VLMThreadUtility.h"

VLMShortcutCommands::VLMShortcutCommands(VLMActionManager* actions, std::function<VLMThreadRefs()> selection)
    : actions_(actions), selection_(std::move(selection)) {}

VLMActionManager& VLMShortcutCommands::actions() { return actions_ ? *actions_ : VLMActionManager::shared(); }

VLMThreadRefs VLMShortcutCommands::selected_threads() {
  return selection_ ? selection_() : VLMAccountManager::shared()->my_selected_threads;
}

bool VLMShortcutCommands::threads_in_starred(const VLMThreadRefs& refs) {
  auto stack = nova::data::Stack::default_stack();
  // Without a store the answer is false, so the star key asks for mark_as_starred.
  if (!stack) return false;
  return nova::data::ReadContext(stack).read([&](nova::data::Transaction& t) {
    std::vector<VLMThread> threads;
    for (const auto& ref : refs) {
      // A reference that no longer leads to a thread in this transaction is skipped; the utility
      // judges the rest, while the transaction is still open.
      if (VLMThread thread = ref.in(t)) threads.push_back(thread);
    }
    return VLMThreadUtility::threads_in_starred(threads);
  });
}

void VLMShortcutCommands::run_action(vlm_action_type type, std::optional<VLMThreadRefs> threads) {
  VLMActionCommand command;
  command.action_type = type;
  // An empty optional is passed on as it is and stays distinct from an empty list of threads.
  command.threads = std::move(threads);
  actions().run_action(std::move(command));
}

void VLMShortcutCommands::set_read(bool unread) { actions().set_read(unread, std::nullopt, nullptr); }
