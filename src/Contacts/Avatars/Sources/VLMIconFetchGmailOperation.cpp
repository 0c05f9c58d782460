/*
 * Closes the Gmail chain by scanning the earlier steps for a photo and packing it, with the
 * account that gave it, into the outcome.
 */
#include "Contacts/Avatars/Sources/VLMIconFetchGmailOperation.h"

#include "Contacts/Avatars/Sources/VLMIconSingleAccountGmailOperation.h"
#include "Contacts/Avatars/VLMIconFetch.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMIconFetchGmailOperation::execute() {
  for (const VLMOperationPtr& previous : previous_operations()) {
    auto* step = dynamic_cast<VLMIconSingleAccountGmailOperation*>(previous.get());
    // Steps of other types are passed over, since account_shadow is read from the account step
    // itself.
    if (!step) continue;
    // A stored null image doesn't count as found, so the scan goes on.
    if (auto photo = step->result().as<std::shared_ptr<const VLMImage>>(); photo && *photo) {
      image = *photo;
      account_shadow = step->account_shadow;
      break;
    }
  }
  if (!mail) throw VLMError(operation_error::invalid_input);
  auto outcome = std::make_shared<VLMIconFetch>();
  outcome->mail = *mail;
  outcome->icon_type = icon_module_type::icon_gmail;
  outcome->image = image;
  if (account_shadow) outcome->gmail_mail = account_shadow->mail;
  outcome->valid = true;
  finish(VLMIconFetchPtr(outcome), std::nullopt);
}
