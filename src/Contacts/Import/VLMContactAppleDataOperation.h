// The import of the address book in one store transaction: every e-mail address with "@" of
// every person becomes a "Contacts" row (address type 1) with the person's given and family
// name and identifier, through VLMContactUtility::insert_contacts with only_new. Finishes with
// the rows it created (VLMContactList.h). A person whose insert fails is logged
// ("enumerateContacts " and the error) and left with the addresses not yet taken; a book that
// cannot be read is logged the same way and adds nothing. Only a failure of the transaction
// itself ends the operation with an error.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

namespace nova {
class UserDefaults;
}

class VLMContactAppleDataOperation : public VLMDataOperation<VLMValueList> {
 public:
  // Where the address book's setting is read; the standard user defaults when not given.
  const nova::UserDefaults* defaults = nullptr;

  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};
