// The building of stored messages from Gmail messages, the other half of the namespace that
// Store/Messages/VLMMessageUtility.h opens: a Gmail message becomes a VLMMessage with its
// identifiers, headers (subject, addresses, Message-ID records, dates), folders and flags from
// its labels, its thread and the thread's sort rows, its bodies and attachment records, search
// tagging, and the new-mail test; a message already stored only takes its labels and search
// tagging again (a local draft also its Gmail copy's identifiers and headers).
//
// Every function runs inside the caller's store transaction; those that take one pass the
// store's errors on, except create_message, which never throws (below).
#pragma once

#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace VLMMessageUtility {

// The stored message for the Gmail message: the one stored already (its labels and search
// tagging applied again), else a new one when the Gmail message has a payload; null when there
// is none to give. Everything for one message runs in one savepoint: a store error inside it is
// logged as "cannot create message " with the error and leaves nothing of that message, and
// the result is null. Throws only when SQLite has ended the whole transaction.
VLMMessage create_message(const VLMGmailMessage& gmail_message, const VLMAccount& account,
                          const std::optional<VLMSearchInfo>& search_info, nova::data::Transaction& transaction);

// create_message for each of the messages, in order, with the same results: one savepoint holds
// them all, and only when a store error undoes it does each message run again in a savepoint of
// its own (so a failing message still leaves nothing of itself and the others are stored).
std::vector<VLMMessage> create_messages(std::span<const VLMGmailMessage> gmail_messages, const VLMAccount& account,
                                        const std::optional<VLMSearchInfo>& search_info,
                                        nova::data::Transaction& transaction);

// The account's message (local drafts included) with that Gmail message id, or a null handle.
VLMMessage find_message(const VLMAccount& account, const std::string& gmail_message_id,
                        nova::data::Transaction& transaction);

// A stored message left without a thread (the search clean-up deletes the threads only a search
// brought in, and the store's delete rule leaves their messages in folders without one) joins
// its thread again as a new message does: the account's thread of its Gmail thread id, else a
// new one, with the thread's folders, flags and sort rows kept up. Gives the thread and whether
// it was made now; a null thread, doing nothing, for a message that has one (or no account).
std::pair<VLMThread, bool> rejoin_thread(const VLMMessage& message, const VLMAccount& account,
                                         nova::data::Transaction& transaction);

// Labels and search tagging of a stored message follow its Gmail copy; a message without a
// thread rejoins it first (rejoin_thread), and a thread made for it then is tagged as a new
// message's would be. A local draft also takes the copy's identifiers and headers and is then
// purged when marked deleted. True when the message was a deleted local draft and is gone now.
bool update_existing_message(const VLMMessage& message, const VLMGmailMessage& gmail_message, std::int64_t search_index,
                             nova::data::Transaction& transaction);

// The message's folders and flags from the labels, when the label set differs from the
// folders' label ids: flags reset, each label through label_to_folder, the folders replaced.
// A get answer without labelIds means no labels; a list entry without them changes nothing.
// True when the folders were rebuilt.
bool apply_labels(const VLMMessage& message, const VLMGmailMessage& gmail_message);

// The account's folder of the label (its gmailLabelId, exactly), setting the flag the label
// stands for (UNREAD, STARRED and flagged, SPAM, TRASH, SENT; compared in lower case). CHAT
// gives no folder, silently; a label without a folder logs the error "missing folder " + id.
VLMFolder label_to_folder(const std::string& label_id, const VLMMessage& message, const VLMAccount& account);

// Subject, addresses, Message-ID records, References, In-Reply-To and the date from the
// payload's headers, then internal_date (internalDate in whole seconds, 1970 without one), the
// date from it when no Date header read, and the sender "Unknown" when there is none. False
// only without a payload.
bool parse_headers(const VLMMessage& message, const VLMGmailMessage& gmail_message, nova::data::Transaction& transaction);

// The inline text/plain and text/html bodies joined in walk order into text and html (empty
// texts without them), every other part with a body an attachment record, and the three
// attachment counters. False only without a payload.
bool parse_parts(const VLMMessage& message, const VLMGmailMessage& gmail_message, nova::data::Transaction& transaction);

// The part itself, then each of its parts flattened, in order.
std::vector<const VLMGmailMessagePart*> flatten_parts(const VLMGmailMessagePart& part);

// One VLMSearchSuggestion per thread for a search started from a suggestion; none for a
// message with an empty subject.
void add_search_suggestion(const VLMMessage& message, const std::optional<VLMSearchInfo>& search_info,
                           nova::data::Transaction& transaction);

// For a new unread Inbox message later than the Inbox's newest stored message
// (max_message_date): its account, sender, subject, snippet and zguid, copied now, reach the
// new-mail sink once the transaction has committed (never after a rollback).
void notify_if_new(const VLMMessage& message);

// Copies the Gmail copy onto a stored message (a local draft): type, identifiers (gmailId kept
// in step with gmailMessageId), thread identifiers (also on its thread), snippet, size, history
// id, its Drafts row touched, and the headers read again. Each field only when the copy has it.
void update_message(const VLMMessage& message, const VLMGmailMessage& gmail_message, nova::data::Transaction& transaction);

}  // namespace VLMMessageUtility
