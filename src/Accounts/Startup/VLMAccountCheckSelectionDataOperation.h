// Chooses the account to show: the enabled account named by the user default under
// `last_email_key`, else the unified account while it is shown, else the first enabled account
// by `order`, else nothing.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>

namespace nova {
class UserDefaults;
}

class VLMAccountCheckSelectionDataOperation : public VLMDataOperation<std::shared_ptr<VLMAccountShadow>> {
 public:
  VLMAccountCheckSelectionDataOperation();

  std::optional<std::string> last_email_key;
  // Where the key is read; the standard user defaults when not given.
  nova::UserDefaults* defaults = nullptr;

  std::shared_ptr<VLMAccountShadow> transaction_body(nova::data::Transaction& transaction) override;
};
