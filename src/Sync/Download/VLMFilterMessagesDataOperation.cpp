/*
 * Splits a list of Gmail messages into those the account's store lacks and those it holds. The
 * transaction entry point passes through a wrapper that logs the counts to the private split,
 * which fills the info in place. The split drops repeated ids, looks up the rest with one query
 * and then moves each message to its list.
 */
#include "Sync/Download/VLMFilterMessagesDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Entities/VLMEntities.h"

#include <set>
#include <string>
#include <utility>

using nova::data::Key;

namespace {

// The first message of each id, in order; the messages without id count as one id.
std::vector<VLMGmailMessage> unique_by_id(std::vector<VLMGmailMessage> messages) {
  std::vector<VLMGmailMessage> kept;
  std::set<std::string> seen;
  bool seen_without_id = false;
  for (VLMGmailMessage& message : messages) {
    // `insert(...).second` is true only for a new id, and `exchange` returns the old flag, so it
    // is false just once. For the ids a, none, a, b, none the messages a, none, b are kept.
    const bool first = message.id ? seen.insert(*message.id).second : !std::exchange(seen_without_id, true);
    if (first) kept.push_back(std::move(message));
  }
  return kept;
}

void log_counts(const VLMFilterMessagesInfo& info) {
  log_verbose("filter_messages gmail_messages_present " + std::to_string(info.gmail_messages_present.size()) +
              " gmail_messages_to_download " + std::to_string(info.gmail_messages_to_download.size()));
}

}  // namespace

VLMFilterMessagesInfo VLMFilterMessagesDataOperation::transaction_body(nova::data::Transaction& transaction) {
  return filter_messages(transaction);
}

// The info is passed by reference so that the counts can be logged on failure too, with whatever
// the split had put in by then; the error then goes on unchanged.
VLMFilterMessagesInfo VLMFilterMessagesDataOperation::filter_messages(nova::data::Transaction& transaction) {
  VLMFilterMessagesInfo info;
  try {
    split(info, transaction);
  } catch (...) {
    log_counts(info);
    throw;
  }
  log_counts(info);
  return info;
}

void VLMFilterMessagesDataOperation::split(VLMFilterMessagesInfo& info, nova::data::Transaction& transaction) {
  if (!gmail_messages) {
    const VLMOperationPtr previous = previous_operation();
    const VLMValue input = previous ? previous->result() : VLMValue();
    if (const auto* list = input.get<std::vector<VLMGmailMessage>>()) gmail_messages = *list;
  }
  if (!gmail_messages) return;
  std::vector<VLMGmailMessage> messages = unique_by_id(*gmail_messages);
  if (messages.empty()) return;

  // Checked only after the empty returns above, so an empty list passes even without an account.
  const VLMAccount account = account_shadow ? account_shadow->account.in(transaction) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);

  // The ids are copied, because the messages themselves are still needed for the split below.
  std::vector<nova::data::Argument> ids;
  for (const VLMGmailMessage& message : messages)
    if (message.id) ids.emplace_back(*message.id);
  std::set<std::string> present;
  if (!ids.empty()) {
    // Local drafts are left out here and not in the query: a condition on local_draft would let
    // SQLite walk that index (every message has it 0) instead of looking the ids up.
    const auto request = VLMMessage::request().include_subentities(false).where(
        Key("account") == account && Key("gmailMessageId").in(std::move(ids)));
    for (const VLMMessage& stored : VLMMessage::fetch(transaction, request)) {
      // An id held only by a local draft doesn't count as present, so its message is still
      // downloaded.
      if (stored.local_draft() != 0) continue;
      const auto id = stored.gmailMessageId();
      if (!id) throw VLMError(data_error::missing_identifier);
      present.insert(*id);
    }
  }

  if (present.empty()) {
    info.gmail_messages_to_download = std::move(messages);
    return;
  }
  // With b stored, the ids a, none, b put a in the download list and b in the present list, and
  // the message without id is dropped. With nothing stored, the branch above sends all three to
  // download.
  for (VLMGmailMessage& message : messages) {
    if (!message.id) continue;
    auto& list = present.contains(*message.id) ? info.gmail_messages_present : info.gmail_messages_to_download;
    list.push_back(std::move(message));
  }
}
