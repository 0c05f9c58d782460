/*
 * Gives the closing steps of row-hiding actions their shared failure handling and lookups. For a
 * failure that will not be retried, the rows are worked out again first, and then the base writes
 * the outcome in the same transaction. A subclass calls checked_account before it changes the
 * store and target_messages to find what to change, so a batch failure it does not pass over
 * throws before a message is touched.
 */
#include "Actions/Operations/VLMActionRemovedGenericCompleteDataOperation.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Store/Shadows/VLMThreadShadow.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>

using nova::data::Key;

VLMActionResult VLMActionRemovedGenericCompleteDataOperation::produce_action_result(
    const std::shared_ptr<VLMActionShadow>& shadow, bool canceled, const Errors& errors,
    nova::data::Transaction& transaction) {
  // An error while giving the rows back is logged and not passed on, so the base still writes the
  // outcome. Exceptions of other types are not caught here.
  try {
    reset_thread_for_action_last_error(shadow, errors, transaction);
  } catch (const VLMError& error) {
    ::log_error("reset_thread_for_action_last_error " + error.text());
  }
  return VLMActionGenericCompleteDataOperation::produce_action_result(shadow, canceled, errors, transaction);
}

void VLMActionRemovedGenericCompleteDataOperation::reset_thread_for_action_last_error(
    const std::shared_ptr<VLMActionShadow>& shadow, const Errors& errors, nova::data::Transaction& transaction) {
  if (!errors) return;
  const VLMAction action = shadow ? shadow->action.in(transaction) : VLMAction();
  if (!action) {
    ::log_error("reset_thread_for_action_last_error missing action");
    return;
  }
  // The rows stay hidden while a retry may still come: a retryable action with a count of 4
  // returns here, while one with a count of 5, or one that is not retryable, goes on.
  if (action.action_is_retryable() != 0 && action.action_retry() < 5) return;
  for (const VLMThread& thread : action.action_threads()) VLMSortThreadUtility::apply_pending_actions(thread);
}

VLMAccount VLMActionRemovedGenericCompleteDataOperation::checked_account(const std::shared_ptr<VLMActionShadow>& shadow,
                                                                         std::initializer_list<int> passed_codes,
                                                                         nova::data::Transaction& transaction) const {
  if (!shadow) throw VLMError(action_error::missing_action);
  const VLMValue previous = previous_result();
  // The batch result is read from the step just before, so a step placed between the Gmail step
  // and this one would end in the missing_action error.
  const auto* batch = previous.get<nova::google::BatchResult>();
  if (!batch) throw VLMError(action_error::missing_action);
  for (const VLMError& failure : VLMGmailUtility::batch_errors(*batch)) {
    // A code is passed over only on a foreign error, so an error of another kind that happens to
    // carry 404 still throws. With {404} passed, a batch holding a foreign 404 and then a 403
    // throws the 403.
    const bool passed = failure.is_foreign() && std::find(passed_codes.begin(), passed_codes.end(), failure.code()) !=
                                                    passed_codes.end();
    if (!passed) throw failure;
  }
  const VLMAccount account = shadow->account_shadow ? shadow->account_shadow->account.in(transaction) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);
  return account;
}

std::vector<VLMMessage> VLMActionRemovedGenericCompleteDataOperation::target_messages(const VLMActionShadow& shadow,
                                                                                      const VLMAccount& account,
                                                                                      bool message_mode,
                                                                                      nova::data::Transaction& transaction) {
  // Both queries are limited to the account, so an equal Gmail id stored under another account is
  // not matched. Ids missing from the store are simply absent from the result, which may be empty.
  std::vector<nova::data::Argument> ids;
  if (message_mode) {
    for (const auto& message : shadow.messages_shadow)
      if (message) ids.emplace_back(message->gmail_message_id);
    return VLMMessage::fetch(transaction,
                             VLMMessage::request().where(Key("account") == account && Key("gmailMessageId").in(ids)));
  }
  for (const auto& thread : shadow.thread_shadow)
    if (thread) ids.emplace_back(thread->gmail_thread_id);
  std::vector<VLMMessage> messages;
  for (const VLMThread& thread :
       VLMThread::fetch(transaction, VLMThread::request().where(Key("account") == account && Key("gmailThreadId").in(ids)))) {
    for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) messages.push_back(message);
  }
  return messages;
}
