/*
 * Takes the feed answer from its field or the step before and stores its contacts.
 */
#include "Contacts/Google/VLMContactGmailSingleAccountImportDataOperation.h"

#include "Contacts/Google/VLMContactFeed.h"
#include "Contacts/Records/VLMContactList.h"
#include "Core/Errors/VLMErrorEnums.h"

VLMValueList VLMContactGmailSingleAccountImportDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  if (!contacts_json) {
    if (VLMOperationPtr previous = previous_operation()) {
      const VLMValue answer = previous->result();
      // An array or any other result leaves the field unset, which the check below turns into the
      // failure.
      if (const auto* json = answer.get<nlohmann::json>(); json && json->is_object()) contacts_json = *json;
    }
  }
  if (!contacts_json || !contacts_json->is_object()) throw VLMError(operation_error::invalid_input);
  // An account deleted since its shadow was taken yields an empty list, not an error.
  return vlm_contact_results(insert_feed_contacts(*contacts_json, account_shadow->account.in(transaction), transaction));
}
