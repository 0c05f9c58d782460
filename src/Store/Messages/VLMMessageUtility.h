// The upkeep of stored messages: flags derived from folders, a message leaving a folder, local
// drafts marked deleted and purged once nothing pending refers to them, the deletion of a
// message with every record it leaves orphaned, and small queries (folder tests, unsynced
// drafts, filtered attachments, participants, the line by which log lines name a message).
// Everything that takes a transaction runs inside the caller's store transaction and passes the
// store's errors on; the queries only read the entities given to them.
//
// A namespace rather than a class of static members: the building of messages from Gmail
// messages (create_message, apply_labels, update_message …) belongs to the sync above the store
// and is declared with it (Sync/Messages/VLMMessageUtility.h), in the same namespace.
//
// "Thread upkeep" below is VLMThreadUtility::refresh_thread: the thread's folder set, its flags
// when that set changed, its sort rows.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <string>
#include <vector>

namespace VLMMessageUtility {

// --- Upkeep (writes) ---

// Recomputes unread, sent, starred, flagged (= starred), spam and trash from the folder types,
// writing only the flags that differ; then thread upkeep when a flag changed, the message has
// no folder, or `force`. True when a flag changed or the message has no folder.
bool flags_from_folders(const VLMMessage& message, bool force, nova::data::Transaction& transaction);

// Takes the folder off the message and recomputes its flags (thread upkeep forced). A local
// draft that leaves Drafts, or any local draft left without folders, is marked deleted and its
// thread kept up again (the mark takes it out of the sort rows). True when the message left its
// last folder or is a local draft that left Drafts.
bool remove_from_folder(const VLMMessage& message, const VLMFolder& folder, nova::data::Transaction& transaction);

// Marks a local draft deleted (local_deleted_draft 1, draft_is_online 0) and recomputes its
// thread's flags at once, so has_local_draft and the others stop counting it even when the
// thread's folder set stays as it was. The caller keeps the sort rows up (thread upkeep).
void mark_local_draft_deleted(const VLMLocalMessage& draft, nova::data::Transaction& transaction);

// Sets trigger_date = now on the first Drafts sort row that shows the message, so list
// monitors redraw the draft's row.
void touch_draft_sort(const VLMMessage& message);

// Clears the message out of the sort rows that show it as newest (message, date) or oldest
// (inverse_message, inverse_date); the next sort of the thread fills or deletes those rows.
void unlink_sort_rows(const VLMMessage& message);

// Deletes the message with every record it leaves orphaned: its thread when no message is
// left (else thread upkeep and the thread's flags recomputed), its addresses and its Message-ID
// records (own id, References, In-Reply-To) that no other message carries or refers to. Its
// folder of files goes once the transaction has committed (the store's delete hook).
void delete_message(const VLMMessage& message, nova::data::Transaction& transaction);

// Deletes a local draft marked deleted once no action that may still run names it or its
// thread; true when it did. Logs at verbose level "local_deleted_draft delete [subject]" or
// "local_deleted_draft has active action [subject]". False, doing nothing, for any other
// message and for a draft without thread.
bool purge_local_deleted_draft(const VLMMessage& message, nova::data::Transaction& transaction);

// --- Queries ---

// True when no message has the address as sender or recipient of any kind.
bool address_orphaned(const VLMAddress& address);
// True when no message carries the record as its own id or refers to it.
bool message_id_orphaned(const VLMMessageId& record);

bool is_in_folder_type(const VLMMessage& message, folder_type type);
// The first of the message's folders of that type, or a null handle.
VLMFolder folder_of_type(const VLMMessage& message, folder_type type);

// The local drafts among the messages not yet stored on the server, in list order.
std::vector<VLMLocalMessage> unsynced_local_drafts(const std::vector<VLMMessage>& messages);
// external / downloaded filter (the raw values of attachment_type_filter): 0 keeps all, 1 only
// those with the flag 1, 2 only those with 0.
std::vector<VLMAttachment> filter_attachments(const VLMMessage& message, int external_filter, int downloaded_filter);
// The sender first (with include_from), then To, Cc, Bcc and Reply-To, each in its own order;
// an address in several sets is listed once per set.
std::vector<VLMAddress> participants(const VLMMessage& message, bool include_from);

// "VLM local_draft:0 sub:<subject, cut to 30 characters + "..."> [folder names] yyyy-MM-dd
// HH:mm:ss +0000" (the internal date, or now without one). For log lines only.
std::string debug_description(const VLMMessage& message);

}  // namespace VLMMessageUtility
