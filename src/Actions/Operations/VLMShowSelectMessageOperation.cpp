/*
 * Looks a message up in the store and then moves the user's selection to it. transaction_body
 * yields a reference, finish passes it to the main queue, and select reads the store again before
 * it touches the manager. Only references cross from one step to the next, so each step resolves
 * the message in its own transaction.
 */
#include "Actions/Operations/VLMShowSelectMessageOperation.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"

VLMShadowRef<VLMMessage> VLMShowSelectMessageOperation::transaction_body(nova::data::Transaction& transaction) {
  // A zguid decides alone: when it matches nothing, the Gmail id is not tried and the result is a
  // null reference, not an error.
  if (zguid_message) {
    const auto found = VLMMessage::fetch(
        transaction, VLMMessage::request().where(nova::data::Key("zguid") == *zguid_message).limit(1));
    return found.empty() ? VLMShadowRef<VLMMessage>() : VLMShadowRef<VLMMessage>(found.front());
  }
  const auto accounts = VLMAccount::fetch(
      transaction, VLMAccount::request().where(nova::data::Key("mail") == gmail_message_mail.value_or("")).limit(1));
  if (accounts.empty()) return {};
  const VLMMessage message = VLMMessageUtility::find_message(accounts.front(), gmail_message_id.value_or(""), transaction);
  return message ? VLMShadowRef<VLMMessage>(message) : VLMShadowRef<VLMMessage>();
}

void VLMShowSelectMessageOperation::finish(VLMValue result, std::optional<VLMError> error) {
  // After an error only the base finish runs. A result without a reference becomes a null one,
  // which select ignores.
  if (!error) {
    const VLMShadowRef<VLMMessage>* found = result.get<VLMShadowRef<VLMMessage>>();
    const VLMShadowRef<VLMMessage> message = found ? *found : VLMShadowRef<VLMMessage>();
    std::shared_ptr<VLMAccountManager> manager = account_manager;
    nova::DispatchQueue::main()->async([message, manager] {
      select(message, manager ? manager : VLMAccountManager::shared());
    });
  }
  VLMDataOperation::finish(std::move(result), std::move(error));
}

void VLMShowSelectMessageOperation::select(const VLMShadowRef<VLMMessage>& message,
                                           const std::shared_ptr<VLMAccountManager>& manager) {
  const auto stack = VLMAccountManager::stack();
  if (!message || !stack) return;
  struct Target {
    VLMAccountRef account;
    VLMFolderRef inbox;
    VLMThreadRef thread;
  };
  // The message may have changed or gone since it was found, so every condition is checked again
  // in one read. Target carries references, which stay usable after the read ends.
  const std::optional<Target> target = stack->perform_read([&](nova::data::Transaction& t) -> std::optional<Target> {
    const VLMMessage found = message.in(t);
    if (!found || !found.thread() || !found.account()) return std::nullopt;
    const VLMAccount account = found.account();
    if (account.accountState() != raw_value(account_state::enabled)) return std::nullopt;
    const VLMFolder inbox = VLMAccountUtility::folder_of_type(account, raw_value(folder_type::inbox));
    if (!inbox || !VLMMessageUtility::is_in_folder_type(found, folder_type::inbox)) return std::nullopt;
    return Target{VLMAccountRef(account), VLMFolderRef(inbox), VLMThreadRef(found.thread())};
  });
  if (!target) return;
  manager->select_account(target->account, true);
  // Compared by id, so an Inbox that is already selected is not selected again.
  if (!manager->my_selected_folder || manager->my_selected_folder.id() != target->inbox.id())
    manager->select_folder(target->inbox, true);
  const VLMThreadRef thread = target->thread;
  std::weak_ptr<VLMAccountManager> weak = manager;
  // The weak pointer keeps the delay from extending the manager's life; if it is gone by then, no
  // thread is selected.
  nova::DispatchQueue::main()->after(thread_delay, [weak, thread] {
    if (const auto held = weak.lock()) held->select_threads({thread}, true);
  });
}
