// Whether the address book may be read: finishes with true when access is authorised, false
// when it is denied; never with an error.
#pragma once

#include "Core/Operations/VLMOperation.h"

namespace nova {
class UserDefaults;
}

class VLMContactAuthorizeAppleOperation : public VLMOperation<bool> {
 public:
  // Where the address book's setting is read; the standard user defaults when not given.
  const nova::UserDefaults* defaults = nullptr;

  void execute() override;
};
