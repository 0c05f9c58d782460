/*
 * Gathers the record and the saved flags from earlier steps, then writes the flags in one
 * transaction.
 */
#include "Contacts/Avatars/VLMIconSaveDataOperation.h"

#include "Store/Entities/VLMEntities.h"

void VLMIconSaveDataOperation::execute() {
  if (!save_icon) {
    if (VLMOperationPtr previous = previous_operation()) save_icon = previous->result().as<VLMSaveIcon>();
  }
  // The snapshot may lie several steps back, so the earlier results are searched for the first one
  // that is not null.
  if (!icon) {
    for (const VLMOperationPtr& earlier : previous_operations()) {
      if ((icon = earlier->result().as<VLMIconShadowPtr>().value_or(nullptr))) break;
    }
  }
  VLMDataOperation::execute();
}

std::optional<VLMSaveIconData> VLMIconSaveDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // Tested before save_icon, so a fetch that took no record ends quietly instead of cancelling.
  if (!icon) return std::nullopt;
  if (!save_icon) transaction.cancel();
  VLMIcon record = icon->icon.in(transaction);
  if (!record) transaction.cancel();
  // These lines use record and save_icon unchecked and rely on cancel() having left the body.
  record.set_fetched(2);
  record.set_contact(save_icon->contact);
  record.set_gravatar(save_icon->gravatar);
  record.set_gmail(save_icon->gmail);
  record.set_storage(save_icon->storage);
  return VLMSaveIconData{save_icon->mail.value_or(""), save_icon->saved_any()};
}
