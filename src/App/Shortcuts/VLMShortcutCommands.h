// Where the single-key shortcuts send their commands: the action manager (run_action and
// set_read) with the account manager's selected threads. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Store/Enums/VLMActionType.h"

#include <functional>
#include <optional>

class VLMActionManager;

class VLMShortcutCommands {
 public:
  // `actions` null: the shared manager; `selection` empty: the shared account manager's
  // selected threads.
  explicit VLMShortcutCommands(VLMActionManager* actions = nullptr, std::function<VLMThreadRefs()> selection = {});
  virtual ~VLMShortcutCommands() = default;

  virtual VLMThreadRefs selected_threads();
  // Whether the threads count as starred (read in a store transaction of the main thread).
  virtual bool threads_in_starred(const VLMThreadRefs& threads);
  // The command with the threads (none: the request carries no threads) and nothing else.
  virtual void run_action(vlm_action_type type, std::optional<VLMThreadRefs> threads);
  // Marks the selected threads read or unread unless they already are.
  virtual void set_read(bool unread);

 private:
  VLMActionManager& actions();

  VLMActionManager* actions_;
  std::function<VLMThreadRefs()> selection_;
};
