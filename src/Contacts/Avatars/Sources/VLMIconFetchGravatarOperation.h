// The closing step of the Gravatar source: the outcome with the picture the request found (none
// when it failed or found nothing). Fails with operation_error.invalid_input without mail.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>

class VLMIconFetchGravatarOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  std::shared_ptr<const VLMImage> image;  // taken from the step before

  void execute() override;
};
