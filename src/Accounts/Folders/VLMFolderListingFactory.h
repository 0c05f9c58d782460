// Where the add-account chain gets the operation that lists a new account's labels as its
// folders. The folder-list sync lives above the accounts library, so the sync installs the
// factory at start-up; while none is installed the chain has no such step.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <functional>
#include <memory>

class VLMFolderListingFactory {
 public:
  using Make = std::function<VLMOperationPtr(std::shared_ptr<VLMAccountShadow> account_shadow)>;

  VLMFolderListingFactory() = delete;

  // Replaces the installed factory (an empty one removes it). Safe on any thread.
  static void install(Make make);
  // A new listing of the account's folders, or null while no factory is installed.
  static VLMOperationPtr make(std::shared_ptr<VLMAccountShadow> account_shadow);
};
