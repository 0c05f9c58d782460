// The thread of a message named by a remote notification: the account by its address (trimmed,
// lower case), the message by its Gmail id, then its thread. Fails with
// data_error.missing_account, missing_message or missing_thread. No flow of the application
// starts it.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <optional>
#include <string>

class VLMMessageFromPushDataOperation : public VLMDataOperation<VLMShadowRef<VLMThread>> {
 public:
  std::optional<std::string> thread_id;  // not read
  std::optional<std::string> message_id;
  std::optional<std::string> account_mail;

  VLMShadowRef<VLMThread> transaction_body(nova::data::Transaction& transaction) override;
};
