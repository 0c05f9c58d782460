// The closing step of the icon-service source: the nearest step before it with a domain record
// gives the domain and the image (whole-domain answer, then parent-domain answer, then the
// built-in icon). Finishes with the outcome (both none when no step gave a record); fails with
// operation_error.invalid_input without mail.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>

class VLMIconFetchStorageOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  std::optional<std::string> domain;
  std::shared_ptr<const VLMImage> image;

  void execute() override;
};
