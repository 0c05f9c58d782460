// What the message list works with, each replaceable (tests, benchmarks); an absent one is the
// process's own: the account manager, the preference store, the action manager, the current
// clock, the default notification centre and data stack, the avatar utility, the refresh cycle,
// the reachability monitor and the folder cleaner.
#pragma once

#include "Actions/Manager/VLMActionCommand.h"
#include "Contacts/Avatars/VLMIconCellUtility.h"
#include "List/Roller/VLMMacTableRoller.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Gio {
class MenuModel;
}
namespace nova {
class Clock;
class NotificationCenter;
}  // namespace nova
namespace nova::data {
class Stack;
}
class VLMAccountManager;
class VLMPreferenceData;
class VLMMessageViewController;
class VLMMultipleRefreshInfo;

// The mail commands the list and its cells give.
class VLMMessageListActions {
 public:
  virtual ~VLMMessageListActions() = default;
  virtual void run_action(VLMActionCommand command) = 0;
  // Opens the draft in a composer (or brings its composer forward).
  virtual void edit_draft(const VLMShadowRef<VLMMessage>& message) = 0;
};

// The context menu of list rows: one item per message-menu action for the rows' threads. The
// application's menus install theirs; without one the rows have no menu.
class VLMMessageListMenuSource {
 public:
  virtual ~VLMMessageListMenuSource() = default;
  virtual std::shared_ptr<Gio::MenuModel> threads_of_thread_sorts(const std::vector<VLMShadowRef<VLMThreadSort>>& rows) = 0;
};

struct VLMMessageListServices {
  using CellIcon = std::function<void(const std::optional<VLMIconSender>& sender, std::shared_ptr<VLMIconCell> cell)>;
  using Listen = std::function<void(const std::shared_ptr<VLMMessageViewController>& list)>;

  std::shared_ptr<VLMAccountManager> account_manager;
  VLMPreferenceData* preferences = nullptr;
  std::shared_ptr<VLMMessageListActions> actions;
  std::shared_ptr<VLMMessageListMenuSource> menus;
  // The clock of the delayed mark-as-read and of the icon roller's timer.
  std::shared_ptr<nova::Clock> clock;
  nova::NotificationCenter* notifications = nullptr;
  std::shared_ptr<nova::data::Stack> stack;
  // A cell's request for its sender's picture.
  CellIcon cell_icon;
  // The icon roller's request.
  VLMMacTableRoller::IconRefresher refresh_icon;
  // Registers the list with the refresh cycle and the reachability monitor.
  Listen listen;
  // The refresh cycle: whether it runs, and a refresh request with what runs when it has ended.
  std::function<bool()> cycle_active;
  std::function<void(std::shared_ptr<const VLMMultipleRefreshInfo> request, std::function<void()> done)> refresh;
  // Whether the network is reachable now (the no-connection banner asks before it shows).
  std::function<bool()> reachable;
  // Empties a folder (the empty-folder bar's button).
  std::function<void(const VLMShadowRef<VLMFolder>& folder)> clean_folder;
  // The time the rows' dates are shown against.
  std::function<std::chrono::system_clock::time_point()> now;
};
