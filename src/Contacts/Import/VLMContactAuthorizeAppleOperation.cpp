/*
 * Reduces the address book's access status to a yes or no: any status other than authorised
 * finishes with false.
 */
#include "Contacts/Import/VLMContactAuthorizeAppleOperation.h"

#include "Contacts/Import/VLMContactAddressBook.h"

void VLMContactAuthorizeAppleOperation::execute() {
  const bool authorized = vlm_contact_address_book(defaults)->access_status() == nova::AddressBookAccess::authorized;
  finish(authorized, std::nullopt);
}
