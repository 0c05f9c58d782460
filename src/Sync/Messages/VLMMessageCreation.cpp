// create_message and what it does first: finding a stored copy, updating it, search tagging.
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Core/Utilities/VLMHexNumber.h"
#include "Formats/Text/VLMCharacterReferences.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"

using nova::data::Key;
using nova::data::Transaction;

namespace {

bool wants_suggestion(const std::optional<VLMSearchInfo>& search_info) {
  return search_info && search_info->suggestion;
}

// The steps of create_message, inside its savepoint.
VLMMessage build_message(const VLMGmailMessage& gmail, const VLMAccount& account,
                         const std::optional<VLMSearchInfo>& search_info, Transaction& t) {
  const bool has_payload = gmail.payload.has_value();
  const std::int64_t search_index = search_info ? search_info->search_index : 0;

  if (gmail.id) {
    if (const VLMMessage found = VLMMessageUtility::find_message(account, *gmail.id, t)) {
      if (wants_suggestion(search_info)) VLMMessageUtility::add_search_suggestion(found, search_info, t);
      if (!VLMMessageUtility::update_existing_message(found, gmail, search_index, t)) return found;
      // A deleted local draft was purged: the Gmail copy may take its place.
    }
  }
  if (!has_payload) return {};

  VLMMessage message = VLMMessage::create(t);
  message.set_gmailMessageId(gmail.id);
  message.set_gmailThreadId(gmail.thread_id);
  if (gmail.snippet) message.set_snippet(vlm_unescape_character_references(*gmail.snippet));
  message.set_messageType(1);
  message.set_size(gmail.size_estimate.value_or(0));
  message.set_account(account);
  message.set_historyId(gmail.history_id.value_or(0));
  message.set_threadId(hex_uint64(gmail.thread_id));
  message.set_gmailId(hex_uint64(gmail.id));

  if (!VLMMessageUtility::parse_headers(message, gmail, t)) return message;
  VLMMessageUtility::apply_labels(message, gmail);
  // The bodies before the thread: the thread's bookkeeping reads the thread's messages, which
  // writes the new message's row; bodies set after that would write it again.
  if (!VLMMessageUtility::parse_parts(message, gmail, t)) return message;
  const auto [thread, created] = VLMThreadUtility::add_message_to_thread(account, message, t);
  if (search_index > 0) {
    thread.set_search_index(search_index);
    // The thread is in the store only because of the search.
    if (created) thread.set_search_online(1);
  }
  if (message.starred() > 0) VLMContactUtility::rank_message(message, contact_rank::rank_star, t);
  if (message.sent() > 0) VLMContactUtility::rank_message(message, contact_rank::rank_sent, t);
  if (wants_suggestion(search_info)) VLMMessageUtility::add_search_suggestion(message, search_info, t);
  VLMMessageUtility::notify_if_new(message);
  return message;
}

}  // namespace

namespace VLMMessageUtility {

VLMMessage create_message(const VLMGmailMessage& gmail_message, const VLMAccount& account,
                          const std::optional<VLMSearchInfo>& search_info, Transaction& transaction) {
  VLMMessage message;
  const std::exception_ptr failure =
      transaction.savepoint([&] { message = build_message(gmail_message, account, search_info, transaction); });
  if (failure) {
    log_error("cannot create message " + vlm_transaction_error(failure).text());
    return {};
  }
  return message;
}

std::vector<VLMMessage> create_messages(std::span<const VLMGmailMessage> gmail_messages, const VLMAccount& account,
                                        const std::optional<VLMSearchInfo>& search_info, Transaction& transaction) {
  std::vector<VLMMessage> messages;
  messages.reserve(gmail_messages.size());
  // Mostly every message builds: one savepoint holds them all.
  const std::exception_ptr failure = transaction.savepoint([&] {
    for (const VLMGmailMessage& gmail_message : gmail_messages)
      messages.push_back(build_message(gmail_message, account, search_info, transaction));
  });
  if (!failure) return messages;
  // One of them failed and the savepoint took the whole bunch back: each message again in a
  // savepoint of its own, so that only the failing ones are left out.
  messages.clear();
  for (const VLMGmailMessage& gmail_message : gmail_messages)
    messages.push_back(create_message(gmail_message, account, search_info, transaction));
  return messages;
}

VLMMessage find_message(const VLMAccount& account, const std::string& gmail_message_id, Transaction& transaction) {
  return VLMMessage::fetch_one(
      transaction, VLMMessage::request().where(Key("account") == account && Key("gmailMessageId") == gmail_message_id));
}

std::pair<VLMThread, bool> rejoin_thread(const VLMMessage& message, const VLMAccount& account, Transaction& transaction) {
  if (message.thread() || !account) return {};
  return VLMThreadUtility::add_message_to_thread(account, message, transaction);
}

bool update_existing_message(const VLMMessage& message, const VLMGmailMessage& gmail_message, std::int64_t search_index,
                             Transaction& transaction) {
  const bool changed = apply_labels(message, gmail_message);
  const auto [rejoined, created] = rejoin_thread(message, message.account(), transaction);
  if (const VLMThread thread = message.thread()) {
    // A thread joined now is kept up already.
    if (changed && !rejoined) VLMThreadUtility::refresh_thread(thread, transaction);
    if (search_index > 0) {
      thread.set_search_index(search_index);
      // As for a new message: a thread made for it is in the store because of the search.
      if (created) thread.set_search_online(1);
      VLMSortThreadUtility::touch_sort_rows(thread);
    }
  }
  const VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
  if (!draft || draft.local_draft() != 1) return false;
  update_message(draft, gmail_message, transaction);
  return purge_local_deleted_draft(draft, transaction);
}

void add_search_suggestion(const VLMMessage& message, const std::optional<VLMSearchInfo>& search_info,
                           Transaction& transaction) {
  const VLMThread thread = message.thread();
  if (thread && VLMSearchSuggestion::fetch_one(
                    transaction, VLMSearchSuggestion::request().where(Key("message.thread") == thread))) {
    return;
  }
  const std::optional<std::string> subject = message.subject();
  if (subject && subject->empty()) return;
  VLMSearchSuggestion suggestion = VLMSearchSuggestion::create(transaction);
  suggestion.set_title(subject);
  suggestion.set_search_index(search_info ? search_info->search_index : 0);
  suggestion.set_date(thread ? thread.date() : std::nullopt);
  suggestion.set_message(message);
  suggestion.set_suggestion_type(0);
}

}  // namespace VLMMessageUtility
