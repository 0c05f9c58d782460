/*
 * Picks, at each call, between a collaborator supplied in the struct and the process-wide one. The
 * fallback is looked up anew and not stored here, so a default that changes later is picked up by
 * the next call.
 */
#include "List/Sidebar/VLMSidebarServices.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Platform/Data/Stack.h"
#include "Sync/Cycle/VLMAppCycleManager.h"

std::shared_ptr<VLMAccountManager> VLMSidebarServices::manager() const {
  return account_manager ? account_manager : VLMAccountManager::shared();
}

std::shared_ptr<nova::data::Stack> VLMSidebarServices::data_stack() const {
  return stack ? stack : nova::data::Stack::default_stack();
}

void VLMSidebarServices::run_refresh(std::shared_ptr<const VLMMultipleRefreshInfo> request,
                                     Completion completion) const {
  if (refresh) {
    refresh(std::move(request), std::move(completion));
  } else {
    VLMAppCycleManager::shared()->refresh(std::move(request), std::move(completion));
  }
}
