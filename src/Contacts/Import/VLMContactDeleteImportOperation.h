// The contacts window's re-import: asks for access first; when the book may be read it deletes
// every contact (VLMContactCleanOperation) and then imports in full (VLMContactImportOperation
// with force), collecting with all_flat. Without access it deletes nothing and fails with
// "address book not readable: " and the book's place, so that the address book (its ranks and
// the contacts the program made) is not lost to an import that cannot add anything.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMValue.h"

namespace nova {
class UserDefaults;
}

class VLMContactDeleteImportOperation : public VLMOperation<VLMValueList> {
 public:
  // Where the date and the address book's setting are kept; the standard user defaults when not given.
  nova::UserDefaults* defaults = nullptr;

  void execute() override;
};
