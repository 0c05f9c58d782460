/*
 * Applies a pass to the local store within the transaction it is given. It resolves the account
 * and the folders behind the label ids, fetches the matching messages in one request, then deletes
 * each or takes it out of those folders.
 */
#include "Actions/Emptying/VLMCleanLabelFromMessagesSingleRecurringCollectOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Messages/VLMMessageUtility.h"

using nova::data::Key;

std::uint64_t VLMCleanLabelFromMessagesSingleRecurringCollectOperation::transaction_body(
    nova::data::Transaction& transaction) {
  // A missing shadow and an account no longer in the store both end up as a null account, and so
  // as the same error.
  const VLMAccount account = account_shadow ? account_shadow->account.in(transaction) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);
  const std::vector<std::string> ids = message_id.value_or(std::vector<std::string>());
  if (ids.empty()) return 0;

  std::vector<VLMFolder> folders;
  for (const std::string& label_id : folder_remove_id.value_or(std::vector<std::string>())) {
    // Label ids without a folder in the store are skipped.
    if (VLMFolder folder = VLMAccountUtility::folder_with_label_id(account, label_id)) folders.push_back(folder);
  }
  std::vector<nova::data::Argument> arguments(ids.begin(), ids.end());
  const std::vector<VLMMessage> messages = VLMMessage::fetch(
      transaction, VLMMessage::request().where(Key("account") == account && Key("gmailMessageId").in(arguments)));
  for (const VLMMessage& message : messages) {
    if (delete_) {
      VLMMessageUtility::delete_message(message, transaction);
      continue;
    }
    for (const VLMFolder& folder : folders) VLMMessageUtility::remove_from_folder(message, folder, transaction);
  }
  // Counts the ids asked for, not the messages found: 200 ids of which 150 are stored give 200.
  // Counting stored messages could return 0 and end the emptying while Gmail still lists more.
  return ids.size();
}
