// The Gravatar avatar source: the request (VLMIconGravatarConnOperation), then the outcome
// (VLMIconFetchGravatarOperation), as a chain of independent steps; finishes with the outcome.
// Fails with operation_error.invalid_input without mail.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <optional>
#include <string>

class VLMIconGravatarOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;

  void execute() override;
};
