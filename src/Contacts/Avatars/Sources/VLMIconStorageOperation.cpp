/*
 * Puts one domain-icon lookup together as a chain and starts it with run_children once the list is
 * complete. The order of the list is the order of asking: the built-in step, up to two service
 * requests, then the step whose outcome becomes this operation's result through chain_mode::last.
 */
#include "Contacts/Avatars/Sources/VLMIconStorageOperation.h"

#include "Contacts/Avatars/Sources/VLMIconFetchStorageOperation.h"
#include "Contacts/Avatars/Sources/VLMIconStorageConnOperation.h"
#include "Contacts/Avatars/Sources/VLMIconStorageCustomIconOperation.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMIconStorageOperation::execute() {
  if (!mail) throw VLMError(operation_error::invalid_input);
  const VLMAvatarSettings service = settings.value_or(VLMAvatarSettings::shared());

  VLMOperationList chain;
  auto builtin = std::make_shared<VLMIconStorageCustomIconOperation>();
  builtin->mail = mail;
  builtin->custom_icons = custom_icons;
  vlm_make_independent_step(*builtin);
  chain.push_back(builtin);

  // Without an address and credential the service is not asked at all.
  if (service.icon_service_enabled()) {
    for (std::optional<std::string> domain : {VLMIconManager::parent_domain(*mail), VLMIconManager::mail_domain(*mail)}) {
      if (!domain) continue;
      auto request = std::make_shared<VLMIconStorageConnOperation>();
      request->tqKAuthValue = service.credential_header;
      request->tqKey = service.credential_user;
      request->tqValue = service.credential_secret;
      request->api_url = service.icon_service_address + "/api/big";
      request->domain = domain;
      request->timeout = service.request_timeout;
      vlm_make_independent_step(*request);
      request->interrupt_chain_on_result = true;
      chain.push_back(std::move(request));
    }
  }

  auto outcome = std::make_shared<VLMIconFetchStorageOperation>();
  outcome->mail = mail;
  // A request with a result interrupts the chain, and without this flag the closing step would be
  // dropped too.
  outcome->ensure_execution = true;
  chain.push_back(std::move(outcome));
  run_children(chain, chain_mode::last);
}
