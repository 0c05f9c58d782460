/*
 * Wires the four steps of an avatar fetch together and lets the last one give the result. Only
 * take receives the mail; ask picks up the record from the step before it, so the order passed to
 * run_children matters.
 */
#include "Contacts/Avatars/VLMIconFetchOperation.h"

#include "Contacts/Avatars/VLMIconFetchModuleOperation.h"
#include "Contacts/Avatars/VLMIconSaveDataOperation.h"
#include "Contacts/Avatars/VLMIconSaveToDiskOperation.h"
#include "Contacts/Avatars/VLMIconToFetchDataOperation.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMIconFetchOperation::execute() {
  // The size is dereferenced below, so this check has to come first.
  if (!icon_path || !icon_extension || !icon_size) throw VLMError(operation_error::invalid_input);

  auto take = std::make_shared<VLMIconToFetchDataOperation>();
  take->force_mail = force_mail;

  auto ask = std::make_shared<VLMIconFetchModuleOperation>();
  ask->sources = sources;
  vlm_make_independent_step(*ask);

  auto save = std::make_shared<VLMIconSaveToDiskOperation>();
  save->icon_path = icon_path;
  save->icon_extension = icon_extension;
  save->icon_size = *icon_size;

  auto record = std::make_shared<VLMIconSaveDataOperation>();
  record->ensure_execution = true;

  run_children({take, ask, save, record}, chain_mode::last);
}
