// The first step of an avatar fetch: takes the mail's record and sets its `fetched` to 1 (the
// transaction commits before any source is asked). Finishes with the record's snapshot, or with
// nothing when the mail has no record; a record without mail cancels the transaction.
#pragma once

#include "Contacts/Avatars/VLMIconShadow.h"
#include "Core/Operations/VLMDataOperation.h"

#include <string>

class VLMIconToFetchDataOperation : public VLMDataOperation<VLMIconShadowPtr> {
 public:
  std::string force_mail;

  VLMIconShadowPtr transaction_body(nova::data::Transaction& transaction) override;
};
