#include "Sync/ListSync/VLMListSyncThreadDataOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Sync/ListSync/VLMListSyncThreadUtility.h"

#include <unordered_set>

namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

VLMListSyncThreadResultInfo VLMListSyncThreadDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const auto page =
      VLMListSyncThreadPageInput::read(folder_shadow, gmail_threads, *this, "VLMListSyncThreadDataOperation batch error", transaction);
  return compare_page(page, transaction);
}

VLMListSyncThreadResultInfo VLMListSyncThreadDataOperation::compare_page(const VLMListSyncThreadPageInput& page,
                                                                         nova::data::Transaction& transaction) {
  const VLMFolder& folder = page.folder;
  // The whole folder fitted in the first page: its threads.list answer (two steps back) has no
  // next page token.
  bool full_fetch = false;
  if (round == 1) {
    const VLMOperationList before = previous_operations();
    if (before.size() >= 2) {
      const VLMValue listed = before[1]->result();
      if (const auto* list = listed.get<VLMGmailThreadList>()) full_fetch = !list->next_page_token;
    }
  }
  const std::string name = folder.name().value_or("");
  log_verbose("list_sync_threads " + name + " full_fetch " + flag(full_fetch) + " load_more " + flag(load_more));

  VLMListSyncThreadResultInfo info;
  if (full_fetch && load_more) return info;

  if (folder.folderType() != raw_value(folder_type::all_mail) && folder.gmailMessagesTotal() == 0) {
    if (folder.messages_count() > 0) VLMFolderUtility::reset_folder(folder, transaction);
    return info;
  }

  const std::vector<VLMMessage> to_remove =
      VLMListSyncThreadUtility::check_remove_messages(round, load_more, full_fetch, page.account, folder, page.threads,
                                                      sync_roller_delegatex, page.failed_thread_ids, transaction);
  std::vector<VLMGmailMessage> messages;
  for (const VLMGmailThread& thread : page.threads) messages.insert(messages.end(), thread.messages.begin(), thread.messages.end());
  auto [to_add, to_update] =
      VLMListSyncThreadUtility::check_add_update_messages(round, page.account, folder, messages, transaction);
  log_verbose("list_sync_threads " + name + " load_more " + flag(load_more) + " to_add " + std::to_string(to_add.size()) +
              " to_update " + std::to_string(to_update.size()) + " to_remove " + std::to_string(to_remove.size()));

  VLMListSyncThreadUtility::add_listed_threads(to_add, sync_roller_delegatex);
  info.to_add = std::move(to_add);
  for (auto& [message, gmail_message] : to_update)
    info.to_update.emplace_back(message.gmailMessageId().value_or(""), std::move(gmail_message));
  std::unordered_set<std::string> checked;
  for (const VLMMessage& message : to_remove) {
    info.to_remove.push_back(message.gmailMessageId().value_or(""));
    const VLMThread thread = message.thread();
    if (!thread) continue;
    std::size_t live = 0;
    for (const VLMMessage& member : thread.messages()) live += member.local_deleted_draft() == 0;
    const std::optional<std::string> thread_id = message.gmailThreadId();
    if (live >= 2 && thread_id && checked.insert(*thread_id).second) info.to_check_thread_ids.push_back(*thread_id);
  }
  return info;
}
