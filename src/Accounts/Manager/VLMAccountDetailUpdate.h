// One edit of an account made in the account detail sheet: a new picture (only when the user
// picked one), a name, and the edited account.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"

#include <memory>
#include <optional>
#include <string>

class VLMAccountDetailUpdate {
 public:
  std::shared_ptr<const VLMImage> image;
  std::optional<std::string> name;
  VLMAccountRef account;
};
