// The access step, then the import of the address book (which runs whatever access was
// answered); finishes with the import's result.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMValue.h"

namespace nova {
class UserDefaults;
}

class VLMContactAppleImportOperation : public VLMOperation<VLMValueList> {
 public:
  // Where the address book's setting is read; the standard user defaults when not given.
  const nova::UserDefaults* defaults = nullptr;

  void execute() override;
};
