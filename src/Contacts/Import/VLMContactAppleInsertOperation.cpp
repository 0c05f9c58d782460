/*
 * Passes one person to the address book and translates its failure.
 */
#include "Contacts/Import/VLMContactAppleInsertOperation.h"

#include "Contacts/Import/VLMContactAddressBook.h"

void VLMContactAppleInsertOperation::transaction_body(nova::data::Transaction& /*transaction*/) {
  // Only absent values are refused; an empty text goes on to the book.
  if (!contact_mail || !contact_name) throw VLMError(data_error::missing_email);
  try {
    vlm_contact_address_book(defaults)->add_person(*contact_name, *contact_mail);
  } catch (const nova::AddressBookError& error) {
    throw vlm_address_book_error(error);
  }
}
