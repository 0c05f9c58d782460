/*
 * Looks a mail up in the address book and takes the first picture that decodes, going person by
 * person. Missing mail, missing permission and read errors end in a thrown error, while a lookup
 * without a picture still finishes with a valid outcome.
 */
#include "Contacts/Avatars/Sources/VLMIconContactOperation.h"

#include "Contacts/Avatars/Sources/VLMAvatarImageData.h"
#include "Contacts/Avatars/VLMIconFetch.h"
#include "Contacts/Import/VLMContactAddressBook.h"
#include "Contacts/Records/VLMContactText.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMIconContactOperation::execute() {
  if (!mail) throw VLMError(operation_error::invalid_input);
  auto outcome = std::make_shared<VLMIconFetch>();
  outcome->mail = *mail;
  outcome->icon_type = icon_module_type::icon_contacts;
  outcome->valid = true;

  std::shared_ptr<const nova::AddressBook> book = address_book;
  if (!book) book = vlm_contact_address_book(nullptr);
  if (book->access_status() != nova::AddressBookAccess::authorized) throw VLMError(icon_error::contacts_not_authorized);

  std::vector<nova::AddressBookPicturePerson> persons;
  try {
    // The lookup uses the normalised mail; the outcome keeps the spelling it was given.
    persons = book->persons_matching_email(vlm_normalised_mail(*mail));
  } catch (const nova::AddressBookError& error) {
    throw vlm_address_book_error(error);
  }
  for (const nova::AddressBookPicturePerson& person : persons) {
    if (auto image = vlm_decode_avatar_image(person.image_data)) {
      outcome->image = std::move(image);
      break;
    }
    // A person's thumbnail is tried before the next person's full image.
    if (auto image = vlm_decode_avatar_image(person.thumbnail_data)) {
      outcome->image = std::move(image);
      break;
    }
  }
  finish(VLMIconFetchPtr(outcome), std::nullopt);
}
