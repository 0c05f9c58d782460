/*
 * Passes the mail and name to the store step and the whole info to the file step, then runs the
 * two in order.
 */
#include "Contacts/Avatars/VLMIconGetOperation.h"

#include "Contacts/Avatars/VLMIconGetDataOperation.h"
#include "Contacts/Avatars/VLMIconGetDiskOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMIconGetOperation::execute() {
  if (!icon_info) throw VLMError(operation_error::invalid_input);
  auto data = std::make_shared<VLMIconGetDataOperation>();
  data->mail = icon_info->mail;
  data->user_name = icon_info->user_name;
  auto disk = std::make_shared<VLMIconGetDiskOperation>();
  // icon_fetch stays unset here, so the file step takes it from the store step's result.
  disk->icon_info = icon_info;
  run_children({data, disk}, chain_mode::last);
}
