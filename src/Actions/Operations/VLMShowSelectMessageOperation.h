// Shows one message: finds it (by zguid, else by Gmail id in the account with that mail) and,
// on the main thread once the operation has finished, selects the Inbox of its account and,
// 400 ms later (so the folder has reached the list first), its thread as the sole selection.
// Nothing is selected for a message not found, gone from the store, without thread or account,
// of an account not enabled or outside its account's Inbox; a thread that already is the sole
// selection is not selected (nor announced) again. A store error finishes the operation with
// it and selects nothing. The result is the message found (a null reference when none).
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class VLMShowSelectMessageOperation : public VLMDataOperation<VLMShadowRef<VLMMessage>> {
 public:
  std::optional<std::string> zguid_message;
  std::optional<std::string> gmail_message_id;
  std::optional<std::string> gmail_message_mail;
  // Whose selection changes; the shared manager when unset.
  std::shared_ptr<VLMAccountManager> account_manager;

  static constexpr std::chrono::milliseconds thread_delay{400};

  VLMShadowRef<VLMMessage> transaction_body(nova::data::Transaction& transaction) override;
  void finish(VLMValue result, std::optional<VLMError> error) override;

  // The selection, on the main thread.
  static void select(const VLMShadowRef<VLMMessage>& message, const std::shared_ptr<VLMAccountManager>& manager);
};
