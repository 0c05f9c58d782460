/*
 * Picks the address book from the user defaults and translates its failures into operation errors
 * under one shared domain.
 */
#include "Contacts/Import/VLMContactAddressBook.h"

#include "Platform/System/AddressBook/ContactsApplication.h"
#include "Platform/System/AddressBook/EdsAddressBook.h"
#include "Platform/System/UserDefaults.h"

#include <cerrno>

namespace {
constexpr const char* kDomain = "address_book";
}

std::shared_ptr<nova::AddressBook> vlm_contact_address_book(const nova::UserDefaults* defaults) {
  return nova::address_book(defaults ? *defaults : nova::UserDefaults::standard());
}

bool vlm_show_in_desktop_contacts(const nova::UserDefaults* defaults, const std::string& mail) {
  // The cast tests which kind of book is in use; with another kind the contacts application is
  // never asked.
  if (!std::dynamic_pointer_cast<nova::EdsAddressBook>(vlm_contact_address_book(defaults))) return false;
  return nova::open_contacts_application(mail);
}

VLMError vlm_address_book_error(const nova::AddressBookError& error) {
  return VLMError::foreign(kDomain, error.code(), error.what());
}

VLMError vlm_address_book_not_readable(const nova::AddressBook& book) {
  // No exception exists to take a code from here, so the system's "permission denied" number
  // serves as one.
  return VLMError::foreign(kDomain, EACCES, "address book not readable: " + book.location());
}
