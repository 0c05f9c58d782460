// What the folders sidebar works with: the account manager it selects through, the refresh
// cycle's refresh and the data stack it reads. An absent one is the process's own.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Sync/Refresh/VLMRefreshRequest.h"

#include <functional>
#include <memory>
#include <optional>

class VLMAccountManager;

namespace nova::data {
class Stack;
}

struct VLMSidebarServices {
  using Completion = VLMRefreshCompletion;
  using Refresh = VLMRefreshRequest;

  std::shared_ptr<VLMAccountManager> account_manager;
  Refresh refresh;
  std::shared_ptr<nova::data::Stack> stack;

  std::shared_ptr<VLMAccountManager> manager() const;
  // The stack to read, or null while no store is open.
  std::shared_ptr<nova::data::Stack> data_stack() const;
  // The refresh cycle's refresh (it runs whether or not the cycle is active).
  void run_refresh(std::shared_ptr<const VLMMultipleRefreshInfo> request, Completion completion) const;
};
