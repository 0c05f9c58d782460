#include "Contacts/Import/VLMContactAppleDataOperation.h"

#include "Contacts/Import/VLMContactAddressBook.h"
#include "Contacts/Records/VLMContactList.h"
#include "Contacts/Records/VLMContactText.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Logging/VLMLog.h"

#include <string>
#include <vector>

VLMValueList VLMContactAppleDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // The book is read first and the stored rows of its keys looked up together, so that the
  // rows go to the store in a few statements at the end rather than one at each lookup.
  std::vector<nova::AddressBookPerson> persons;
  try {
    vlm_contact_address_book(defaults)->enumerate_persons(
        [&](const nova::AddressBookPerson& person) { persons.push_back(person); });
  } catch (const nova::AddressBookError& error) {
    ::log_error(std::string("enumerateContacts ") + error.what());
  }
  std::vector<std::string> keys;
  for (nova::AddressBookPerson& person : persons) {
    for (std::string& value : person.emails) {
      value = vlm_normalised_mail(value);
      if (value.find('@') != std::string::npos) keys.push_back(VLMContactUtility::key_of(value, person.given_name, person.family_name));
    }
  }
  VLMContactUtility::VLMContactsByKey known = VLMContactUtility::contacts_with_keys(keys, transaction);
  std::vector<VLMContact> created;
  for (const nova::AddressBookPerson& person : persons) {
    try {
      for (const std::string& mail : person.emails) {
        if (mail.find('@') == std::string::npos) continue;
        VLMContact contact = VLMContactUtility::insert_contacts(
            mail, person.given_name, person.family_name, person.identifier, "Contacts",
            static_cast<std::int16_t>(contact_address_type::contacts), "", true, known, transaction);
        if (contact) created.push_back(contact);
      }
    } catch (const std::exception& error) {
      ::log_error(std::string("enumerateContacts ") + error.what());
    }
  }
  return vlm_contact_results(created);
}
