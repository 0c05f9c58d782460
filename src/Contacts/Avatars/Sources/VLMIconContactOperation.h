// The Contacts avatar source: the picture of the first person of the address book with the mail
// (their image, else their thumbnail, the first that decodes). Finishes with a VLMIconFetchPtr
// (the mail as handed in, no image when no person gave one); fails with
// operation_error.invalid_input without mail, icon_error.contacts_not_authorized when the book
// may not be read, and with the book's error when reading it fails. Never asks for access.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>

namespace nova {
class AddressBook;
}

class VLMIconContactOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> mail;
  // The book asked; the one the user defaults name when not given.
  std::shared_ptr<const nova::AddressBook> address_book;

  void execute() override;
};
