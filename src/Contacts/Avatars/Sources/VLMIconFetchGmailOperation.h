// The closing step of the Gmail source: the nearest account step before it that found a photo
// gives the image and the account. Finishes with the outcome (gmail_mail the account's mail, or
// none); fails with operation_error.invalid_input without mail.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>

class VLMIconFetchGmailOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::shared_ptr<const VLMImage> image;

  void execute() override;
};
