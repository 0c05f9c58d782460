#include "Contacts/Import/VLMContactAppleDataOperation.h"

#include "Contacts/Import/VLMContactAddressBook.h"
#include "Contacts/Records/VLMContactList.h"
#include "Contacts/Records/VLMContactText.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Logging/VLMLog.h"

VLMValueList VLMContactAppleDataOperation::transaction_body(nova::data::Transaction& transaction) {
  std::vector<VLMContact> created;
  try {
    vlm_contact_address_book(defaults)->enumerate_persons([&](const nova::AddressBookPerson& person) {
      try {
        for (const std::string& value : person.emails) {
          const std::string mail = vlm_normalised_mail(value);
          if (mail.find('@') == std::string::npos) continue;
          VLMContact contact = VLMContactUtility::insert_contacts(
              mail, person.given_name, person.family_name, person.identifier, "Contacts",
              static_cast<std::int16_t>(contact_address_type::contacts), "", true, transaction);
          if (contact) created.push_back(contact);
        }
      } catch (const std::exception& error) {
        ::log_error(std::string("enumerateContacts ") + error.what());
      }
    });
  } catch (const nova::AddressBookError& error) {
    ::log_error(std::string("enumerateContacts ") + error.what());
  }
  return vlm_contact_results(created);
}
