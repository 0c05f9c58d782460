/*
 * Fetches the contact rows and deletes them one by one, all within the transaction it is given.
 */
#include "Contacts/Import/VLMContactCleanOperation.h"

#include "Store/Entities/VLMEntities.h"

std::int64_t VLMContactCleanOperation::transaction_body(nova::data::Transaction& transaction) {
  const std::vector<VLMContact> contacts = VLMContact::fetch(transaction, VLMContact::request());
  for (const VLMContact& contact : contacts) transaction.delete_object(contact.object());
  // The count is taken from the fetched list, so a store without contacts gives 0.
  return static_cast<std::int64_t>(contacts.size());
}
