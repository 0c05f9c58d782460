#include "Contacts/Import/VLMContactAddressBook.h"

#include "Platform/System/UserDefaults.h"

#include <cerrno>

namespace {
constexpr const char* kDomain = "address_book";
}

std::shared_ptr<nova::AddressBook> vlm_contact_address_book(const nova::UserDefaults* defaults) {
  return nova::address_book(defaults ? *defaults : nova::UserDefaults::standard());
}

VLMError vlm_address_book_error(const nova::AddressBookError& error) {
  return VLMError::foreign(kDomain, error.code(), error.what());
}

VLMError vlm_address_book_not_readable(const nova::AddressBook& book) {
  return VLMError::foreign(kDomain, EACCES, "address book not readable: " + book.location());
}
