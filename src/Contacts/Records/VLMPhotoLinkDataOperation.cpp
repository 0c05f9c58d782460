/*
 * Looks up the contacts of one mail and gathers their photo links, repeats included.
 */
#include "Contacts/Records/VLMPhotoLinkDataOperation.h"

#include "Contacts/Records/VLMContactText.h"
#include "Store/Entities/VLMEntities.h"

std::vector<std::string> VLMPhotoLinkDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // Only an absent mail is an error; a mail that no contact has gives an empty list.
  if (!mail) throw VLMError(operation_error::invalid_input);
  std::vector<std::string> links;
  for (const VLMContact& contact :
       VLMContact::fetch(transaction, VLMContact::request().where(nova::data::Key("mail") == vlm_lower_case(*mail)))) {
    if (std::optional<std::string> link = contact.photoLink()) links.push_back(*link);
  }
  return links;
}
