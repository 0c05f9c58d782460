// The four real avatar sources: the address book, the Gmail account photos, Gravatar and the
// icon service with the built-in domain icons.
#pragma once

#include "Contacts/Avatars/VLMIconSourceFactory.h"

#include <memory>

namespace nova {
class AddressBook;
}

class VLMIconSources : public VLMIconSourceFactory {
 public:
  // The book the Contacts source reads; the one the user defaults name when null.
  std::shared_ptr<const nova::AddressBook> address_book;

  VLMOperationPtr contact_source(const std::string& mail) const override;
  VLMOperationPtr gmail_source(const VLMIconShadowPtr& mail_icon) const override;
  VLMOperationPtr gravatar_source(const std::string& mail) const override;
  VLMOperationPtr storage_source(const std::string& mail) const override;
};
