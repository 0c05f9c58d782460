/*
 * Clears the picture files before their records, since a folder that cannot be removed must stop
 * the step before any record goes.
 */
#include "Contacts/Avatars/VLMResetIconDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Entities/VLMEntities.h"

#include <system_error>

void VLMResetIconDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!icon_path) throw VLMError(operation_error::invalid_input);
  std::error_code error;
  // A folder that does not exist sets no error, so the records still go.
  std::filesystem::remove_all(*icon_path, error);
  if (error) throw VLMError::foreign("std::filesystem", error.value(), error.message() + ": " + icon_path->string());
  for (const VLMIcon& icon : VLMIcon::fetch(transaction, VLMIcon::request())) transaction.delete_object(icon.object());
}
