// The store step of an avatar lookup: which source, if any, has a saved picture of the mail.
// Creates the mail's record (VLMIcon) the first time the mail is looked up. Finishes with a
// VLMIconFetch whose `valid` is true only when the record names a saved source, the first of
// Contacts, Gmail, Gravatar and storage; fails with operation_error.invalid_input without mail
// or user name.
#pragma once

#include "Contacts/Avatars/VLMIconFetch.h"
#include "Core/Operations/VLMDataOperation.h"

#include <optional>
#include <string>

class VLMIconGetDataOperation : public VLMDataOperation<VLMIconFetchPtr> {
 public:
  std::optional<std::string> mail;
  std::optional<std::string> user_name;

  VLMIconFetchPtr transaction_body(nova::data::Transaction& transaction) override;
};
