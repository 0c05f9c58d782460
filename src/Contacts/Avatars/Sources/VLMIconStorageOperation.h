// The icon-service avatar source, a chain of independent steps: the built-in icon
// (VLMIconStorageCustomIconOperation); when the service is configured, a request for the parent
// domain (three labels or more) and one for the whole domain, each interrupting the chain with
// a result, so a non-empty answer for the parent domain means the whole domain is not asked;
// then VLMIconFetchStorageOperation, which always runs. Finishes with its outcome; fails with
// operation_error.invalid_input without mail.
#pragma once

#include "Contacts/Avatars/Sources/VLMCustomIcons.h"
#include "Contacts/Avatars/VLMAvatarSettings.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>

class VLMIconStorageOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  // The built-in table and the service's settings; the process's when not given.
  std::shared_ptr<const VLMCustomIcons> custom_icons;
  std::optional<VLMAvatarSettings> settings;

  void execute() override;
};
