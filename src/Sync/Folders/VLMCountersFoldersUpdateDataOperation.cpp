/*
 * Takes the previous operation's result as one label or as a batch of label answers and writes the
 * counters into the account's matching folders. Folders are matched by label id, so the order of
 * the answers does not matter.
 */
#include "Sync/Folders/VLMCountersFoldersUpdateDataOperation.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Sync/Folders/VLMGmailLabelList.h"

#include <optional>

namespace {

void store_counters(const VLMAccount& account, const VLMGmailLabel& label) {
  if (!label.id) return;
  if (VLMFolder folder = VLMAccountUtility::folder_with_label_id(account, *label.id)) {
    VLMFolderUtility::update_counters(folder, label);
  }
}

// The label of a batch part's answer; nothing when the answer is not a label.
std::optional<VLMGmailLabel> label_of(const std::string& body) {
  // A body that fails to decode with VLMError is skipped and does not undo the other labels'
  // counters; other exceptions pass through.
  try {
    return vlm_gmail_label::label_from_json(body);
  } catch (const VLMError&) {
    return std::nullopt;
  }
}

}  // namespace

void VLMCountersFoldersUpdateDataOperation::transaction_body(nova::data::Transaction& t) {
  const VLMAccount account = account_shadow ? account_shadow->account.in(t) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);
  const VLMOperationPtr previous = previous_operation();
  const VLMValue input = previous ? previous->result() : VLMValue();

  if (const auto* label = input.get<VLMGmailLabel>()) {
    store_counters(account, *label);
    return;
  }
  const auto* batch = input.get<nova::google::BatchResult>();
  // A result of neither kind, or no previous operation, stores nothing and is no error.
  if (!batch) return;
  const auto failures = VLMGmailUtility::collect_all_batch_errors({*batch}, 0, true);
  // Thrown before the loop below, so a partly failed batch writes nothing: five answers and one
  // failure update no folder.
  if (!failures.empty()) throw VLMGmailUtility::error_of(failures.front());
  for (const auto& [id, body] : batch->successes) {
    if (std::optional<VLMGmailLabel> label = label_of(body)) store_counters(account, *label);
  }
}
