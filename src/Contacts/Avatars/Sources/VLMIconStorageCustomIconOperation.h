// The built-in step of the icon-service source: the built-in icon of the mail's domain, as a
// VLMStorageIconDomainPtr, or nothing. Fails with operation_error.invalid_input without mail.
#pragma once

#include "Contacts/Avatars/Sources/VLMCustomIcons.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>

class VLMIconStorageCustomIconOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  std::shared_ptr<const VLMCustomIcons> custom_icons;  // the process's table when not given

  void execute() override;
};
