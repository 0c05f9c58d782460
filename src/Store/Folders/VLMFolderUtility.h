// Static operations on VLMFolder, the local form of a Gmail label: the name and icon a folder
// shows, a new folder made from a label, the label's counters copied onto a folder, the reset of
// a folder before its contents are fetched again, and an account's system folders in menu order.
//
// A namespace rather than a class of static members: the palette colour of a folder
// (VLMFolderUtility::folder_color) needs the label palette, which lives above the store, and is
// declared with it in Accounts/Palette/VLMFolderColor.h.
//
// create_folder, update_counters, reset_folder and system_folders run inside the caller's store
// transaction (a data operation's body); none of them opens or ends one. folder_name and
// folder_icon_name only read the folder, on the caller's thread. Nothing here throws.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Folders/VLMGmailLabel.h"

#include <string>
#include <vector>

namespace VLMFolderUtility {

// A user label (type 2000) shows its whole path; a known folder type its localised name
// ("Inbox", "Draft", "All Mail", ...); a null folder, a user label without a path and any
// other type the localised "Unknown".
std::string folder_name(const VLMFolder& folder);

// The name of the application image that stands for the folder ("f_inbox", "f_drafts",
// "f_forum", ...; "folder" for user labels, unknown types and a null folder). The interface
// loads it with nova::ui::image_named, which gives nothing when there is no such image.
std::string folder_icon_name(const VLMFolder& folder);

// Copies each counter the label carries; a counter it does not carry stays as it is.
void update_counters(const VLMFolder& folder, const VLMGmailLabel& label);

// A new folder of the account from the label. The six visible system labels ("INBOX",
// "STARRED", "SENT", "DRAFT", "SPAM", "TRASH", matched exactly) become visible folders of their
// type; "UNREAD", "IMPORTANT" and the "CATEGORY_" labels get their type only; every other id a
// user label. It does not look for a folder that already has the label's id.
VLMFolder create_folder(const VLMAccount& account, const VLMGmailLabel& label, nova::data::Transaction& transaction);

// Prepares the folder for a full resync: history id 0, and the folder taken off every message
// of its threads and every message in it, with the flags and threads refreshed. A local draft
// that a Draft reset takes off, or that is left without a folder, is marked as a deleted draft;
// a live draft still being edited or never uploaded is left alone by a Draft reset. Nothing is
// deleted (the clean-up of folderless threads does that a day later).
void reset_folder(const VLMFolder& folder, nova::data::Transaction& transaction);

// The account's Inbox, Starred, Spam, Draft, Trash and Sent folders in this order, skipping
// the types it has no folder of.
std::vector<VLMFolder> system_folders(const VLMAccount& account);

}  // namespace VLMFolderUtility
