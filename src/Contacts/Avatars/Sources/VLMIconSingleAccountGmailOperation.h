// The photo of a mail through one account: the stored photo links of the mail
// (VLMPhotoLinkDataOperation), then the fetch of the account's own link
// (VLMGmailIconConnOperation), as independent steps. Finishes with the photo (an image) or
// nothing; fails with operation_error.invalid_input without mail or account.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>

class VLMIconSingleAccountGmailOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  std::shared_ptr<VLMAccountShadow> account_shadow;

  void execute() override;
};
