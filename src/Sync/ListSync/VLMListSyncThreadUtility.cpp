#include "Sync/ListSync/VLMListSyncThreadUtility.h"

#include "Core/Logging/VLMLog.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <unordered_set>

using nova::data::Key;

namespace {

std::uint64_t date_of(const VLMGmailMessage* message) {
  return message->internal_date && *message->internal_date > 0 ? static_cast<std::uint64_t>(*message->internal_date) : 0;
}

bool has_label(const VLMGmailMessage& message, const std::string& label_id) {
  return message.label_ids && std::find(message.label_ids->begin(), message.label_ids->end(), label_id) !=
                                  message.label_ids->end();
}

// The thread's representative in the folder, or null.
const VLMGmailMessage* representative(const VLMGmailThread& thread, const std::string& label_id, bool all_mail) {
  std::vector<const VLMGmailMessage*> messages;
  messages.reserve(thread.messages.size());
  for (const VLMGmailMessage& message : thread.messages) messages.push_back(&message);
  for (const VLMGmailMessage* message : VLMListSyncThreadUtility::newest_first(std::move(messages)))
    if (all_mail || has_label(*message, label_id)) return message;
  return nullptr;
}

std::string name_of(const VLMFolder& folder) { return folder.name().value_or(""); }

}  // namespace

std::vector<const VLMGmailMessage*> VLMListSyncThreadUtility::newest_first(std::vector<const VLMGmailMessage*> messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const VLMGmailMessage* a, const VLMGmailMessage* b) { return date_of(a) > date_of(b); });
  return messages;
}

std::vector<VLMMessage> VLMListSyncThreadUtility::check_remove_messages(
    std::size_t round, bool load_more, bool full_fetch, const VLMAccount& account, const VLMFolder& folder,
    const std::vector<VLMGmailThread>& threads, const std::weak_ptr<VLMListSyncThreadRollerOperationProtocol>& roller,
    const std::set<std::string>& failed_thread_ids, nova::data::Transaction& transaction) {
  const std::string label_id = folder.gmailLabelId().value_or("");
  const bool all_mail = folder.folderType() == raw_value(folder_type::all_mail);

  std::vector<const VLMGmailMessage*> representatives;
  for (const VLMGmailThread& thread : threads)
    if (const VLMGmailMessage* message = representative(thread, label_id, all_mail)) representatives.push_back(message);
  representatives = newest_first(std::move(representatives));

  const VLMGmailMessage* oldest = representatives.empty() ? nullptr : representatives.back();
  if (!oldest || !oldest->internal_date) {
    log_error("no messages in thread - folder " + name_of(folder));
    return {};
  }
  if (const auto target = roller.lock())
    target->set_last_seen_date(nova::data::Date(std::chrono::seconds(*oldest->internal_date / 1000)));

  const VLMGmailMessage* newest = representatives.front();
  if (!oldest->id || !newest->id) {
    log_error("no messages in thread - folder " + name_of(folder));
    return {};
  }
  // The rows the page can speak for, chosen by the date of their message. Gmail lists a folder
  // newest first by internal date, while its message ids follow the order mail arrived in (mail
  // imported with old dates has the newest ids), so the dates alone tell which rows would be on
  // this page if their threads were still in the folder. The store keeps whole seconds: a row of
  // the very second of a boundary may belong to the page beyond it, so boundaries are left out.
  const nova::data::Date oldest_date(std::chrono::seconds(date_of(oldest) / 1000));
  const nova::data::Date newest_date(std::chrono::seconds(date_of(newest) / 1000));
  const Key date("internal_date");
  nova::data::Predicate rows = Key("folder.account") == account && Key("folder") == folder;
  if (load_more) {
    rows = rows && date < oldest_date;
  } else if (!full_fetch) {
    rows = round == 1 ? rows && date > oldest_date : rows && date > oldest_date && date < newest_date;
  }
  // Read in the order of the (folder, internal_date) index: SQLite then has no cheaper plan than
  // walking the index over the span, whatever its statistics say. In the order of their ids
  // (the default), statistics gathered while the folder held a page or two make scanning the
  // whole table look cheaper than the index and a sort for the pages bounded on one side.
  std::vector<VLMMessage> local;
  for (const VLMThreadSort& row :
       VLMThreadSort::fetch(transaction, VLMThreadSort::request().where(rows).order_by("internal_date")))
    if (const VLMMessage message = row.message()) local.push_back(message);

  log_verbose("ROUND " + std::to_string(round) + " check_remove_messages " + account.mail().value_or("") + " " +
              name_of(folder) + " LOCAL " + std::to_string(local.size()) + " REMOTE " +
              std::to_string(representatives.size()));

  std::unordered_set<std::string> represented;
  for (const VLMGmailMessage* message : representatives)
    if (message->id) represented.insert(*message->id);
  std::vector<VLMMessage> to_remove;
  for (const VLMMessage& message : local) {
    const std::optional<std::string> id = message.gmailMessageId();
    if (!id || represented.count(*id)) continue;
    const std::optional<std::string> thread_id = message.gmailThreadId();
    if (thread_id && failed_thread_ids.count(*thread_id)) continue;
    to_remove.push_back(message);
  }
  if (!all_mail) {
    for (const VLMMessage& message : to_remove) {
      log_verbose("to_remove " + VLMMessageUtility::debug_description(message));
      VLMMessageUtility::remove_from_folder(message, folder, transaction);
    }
  }
  return to_remove;
}

VLMListSyncThreadUtility::AddUpdate VLMListSyncThreadUtility::check_add_update_messages(
    std::size_t round, const VLMAccount& account, const VLMFolder& folder, const std::vector<VLMGmailMessage>& messages,
    nova::data::Transaction& transaction) {
  std::vector<nova::data::Argument> ids;
  std::vector<const VLMGmailMessage*> sorted;
  ids.reserve(messages.size());
  sorted.reserve(messages.size());
  for (const VLMGmailMessage& message : messages) {
    if (message.id) ids.emplace_back(*message.id);
    sorted.push_back(&message);
  }
  sorted = newest_first(std::move(sorted));

  // Local drafts are left out here and not in the query: a condition on local_draft would let
  // SQLite walk that index (every message has it 0) instead of looking the ids up.
  std::vector<VLMMessage> stored;
  if (!ids.empty()) {
    for (const VLMMessage& message : VLMMessage::fetch(
             transaction, VLMMessage::request().where(Key("account") == account && Key("gmailMessageId").in(std::move(ids)))))
      if (message.local_draft() == 0) stored.push_back(message);
  }
  std::map<std::string, VLMMessage> by_id;
  for (const VLMMessage& message : stored)
    if (const auto id = message.gmailMessageId()) by_id[*id] = message;

  log_verbose("ROUND " + std::to_string(round) + " check_add_update_messages " + name_of(folder) + " LOCAL " +
              std::to_string(stored.size()) + " REMOTE " + std::to_string(messages.size()));

  AddUpdate out;
  std::vector<const VLMGmailMessage*> candidates;
  for (const VLMGmailMessage* message : sorted) {
    if (!message->id) continue;
    const auto found = by_id.find(*message->id);
    if (found != by_id.end()) {
      out.to_update.emplace_back(found->second, *message);
    } else {
      candidates.push_back(message);
    }
  }
  for (const auto& [message, gmail_message] : out.to_update) {
    const bool changed =
        VLMActionUtility::retryable_actions(message).empty() && VLMMessageUtility::apply_labels(message, gmail_message);
    // A message whose thread a search clean-up took joins it again, its folder's rows with it.
    if (VLMMessageUtility::rejoin_thread(message, account, transaction).first) continue;
    if (!changed) continue;
    const VLMThread thread = message.thread();
    if (!thread) continue;
    if (VLMThreadUtility::update_thread_folders(thread)) VLMThreadUtility::update_thread_flags(thread);
    VLMSortThreadUtility::sort_thread(thread, transaction);
  }
  std::unordered_set<std::string> added;
  for (const VLMGmailMessage* message : candidates)
    if (added.insert(*message->id).second) out.to_add.push_back(*message);
  return out;
}
