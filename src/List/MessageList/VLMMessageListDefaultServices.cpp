/*
 * Fills in a message list's services from the process's shared objects: a field tested here that
 * the caller left empty gets a default, and one already set passes through untouched. The closures
 * look up the shared managers when they are called, not when the services are completed. menus,
 * clock, stack and refresh_icon are not filled in, so code that uses them has to handle their
 * absence.
 */
#include "List/MessageList/VLMMessageListDefaultServices.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Emptying/VLMFolderCleaner.h"
#include "Actions/Manager/VLMActionComposeActions.h"
#include "Actions/Manager/VLMActionManager.h"
#include "Core/Network/VLMReachability.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Sync/Cycle/VLMAppCycleManager.h"

namespace {

// The shared action manager, and its compose path for drafts.
class VLMSharedListActions : public VLMMessageListActions {
 public:
  void run_action(VLMActionCommand command) override { VLMActionManager::shared().run_action(std::move(command)); }
  void edit_draft(const VLMShadowRef<VLMMessage>& message) override {
    // Built at the first draft edit and then reused by all instances of this class, which is
    // possible because it is bound to shared objects only.
    static VLMActionComposeActions compose(VLMActionManager::shared(), VLMPublishedFolder::shared());
    compose.edit_draft(message);
  }
};

}  // namespace

VLMMessageListServices vlm_message_list_complete_services(VLMMessageListServices services) {
  if (!services.account_manager) services.account_manager = VLMAccountManager::shared();
  if (!services.preferences) services.preferences = &VLMPreferenceData::shared();
  if (!services.actions) services.actions = std::make_shared<VLMSharedListActions>();
  if (!services.notifications) services.notifications = &nova::NotificationCenter::default_center();
  if (!services.cell_icon) {
    services.cell_icon = [](const std::optional<VLMIconSender>& sender, std::shared_ptr<VLMIconCell> cell) {
      VLMIconCellUtility::message_icon(sender, false, true, std::move(cell));
    };
  }
  if (!services.listen) {
    // Needs a list already owned by a shared_ptr, so it cannot run from the list's constructor.
    services.listen = [](const std::shared_ptr<VLMMessageViewController>& list) {
      VLMAppCycleManager::shared()->cycle_multi_delegate.add(list);
      VLMReachability::shared().multi_delegate.add(list);
    };
  }
  if (!services.cycle_active) services.cycle_active = [] { return VLMAppCycleManager::shared()->cycle_active(); };
  if (!services.refresh) {
    services.refresh = [](std::shared_ptr<const VLMMultipleRefreshInfo> request, std::function<void()> done) {
      VLMAppCycleManager::Completion completion;
      // A null done leaves the completion empty; wrapping it would throw std::bad_function_call
      // when called. The cycle's error is not passed on, so done cannot tell success from failure.
      if (done) completion = [done = std::move(done)](std::optional<VLMError>) { done(); };
      VLMAppCycleManager::shared()->refresh(std::move(request), std::move(completion));
    };
  }
  if (!services.reachable) services.reachable = [] { return VLMReachability::shared().reachable(); };
  if (!services.clean_folder) {
    services.clean_folder = [](const VLMFolderRef& folder) {
      // One cleaner serves every folder, made at the first request.
      static const auto cleaner = std::make_shared<VLMFolderCleaner>();
      cleaner->clean(folder);
    };
  }
  if (!services.now) services.now = [] { return std::chrono::system_clock::now(); };
  return services;
}
