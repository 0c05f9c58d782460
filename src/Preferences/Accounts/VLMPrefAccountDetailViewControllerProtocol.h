// Told by the account detail sheet when the user saved it.
#pragma once

#include "Accounts/Manager/VLMAccountDetailUpdate.h"

#include <memory>

class VLMPrefAccountDetailViewControllerProtocol {
 public:
  virtual ~VLMPrefAccountDetailViewControllerProtocol() = default;
  virtual void account_detail_saved(std::shared_ptr<VLMAccountDetailUpdate> update) = 0;
};
