// Writes one user command into the store as a small tree of VLMAction records, before anything
// is sent to Gmail, and applies the command's visible effect in the same transaction:
//
//   account group ("action_account_group")      only when the command spans two or more accounts
//     group per account ("action_group")        only when that account has two or more records
//       per chunk of at most 10 threads or messages, in this order:
//         "action_update_draft" per local draft of the chunk never uploaded
//         "action_mark_as_read" before archiving or trashing unread mail
//         the command's own record
//
// The threads' sort rows are marked removed by the pending records, so they leave the lists
// at once, and read, unread, star and unstar change the messages' folders locally. Emptying a
// folder, answering an invitation and the draft commands make records of their own kinds.
//
// The result is a list of one shadow, the root record's. A failure (the errors are listed with
// each step) rolls the whole command back.
#pragma once

#include "Actions/Records/VLMRunActionInfo.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <memory>
#include <vector>

class VLMActionCreateDataOperation : public VLMDataOperation<std::vector<std::shared_ptr<VLMActionShadow>>> {
 public:
  using Shadows = std::vector<std::shared_ptr<VLMActionShadow>>;

  // One account's share of a command.
  struct VLMAccountFolderAction {
    // The real (Gmail) account of the share.
    VLMAccount account;
    // The folder the command was given in, as a folder of this account.
    VLMFolder current_folder;
    std::vector<VLMFolder> folder_add;
    std::vector<VLMFolder> folder_remove;
    // The account's threads, or its messages; never mixed.
    std::vector<VLMEntityHandle> threads_messages;
  };

  // The folders a command adds and removes, as entities and as folder types, before they are
  // resolved per account (a non-empty entity list wins over its type list).
  struct VLMCommandFolders {
    std::vector<VLMFolder> add;
    std::vector<VLMFolder> remove;
    std::vector<folder_type> add_types;
    std::vector<folder_type> remove_types;
  };

  std::shared_ptr<VLMRunActionInfo> info;

  // Without `info`: VLMError action_error::missing_run_action_info. The root's shadow errors
  // pass through (a root without an account cannot be snapshot: action_error::missing_account).
  Shadows transaction_body(nova::data::Transaction& transaction) override;

  // The records of the request; answers the root. Throws draft_error::missing_draft (a draft
  // command without its draft), data_error::missing_attachment (an answer without its
  // invitation), action_error::missing_threads_messages (no thread or message of the request in
  // the store), action_error::missing_current_folder, action_error::missing_action.
  static VLMAction create_records(const VLMRunActionInfo& info, nova::data::Transaction& transaction);

  // The request's folder lists, with the folder type that each of the seven folder commands
  // adds or removes in place of the request's type list.
  static VLMCommandFolders folders_for_type(const VLMRunActionInfo& info, nova::data::Transaction& transaction);

  // The items split by the mail of their account, each share with its folders as folders of
  // that account. Items and shares that cannot be placed are logged and left out.
  static std::vector<VLMAccountFolderAction> account_folder_actions(const std::vector<VLMEntityHandle>& items,
                                                                    const VLMFolder& current_folder,
                                                                    const VLMCommandFolders& folders);

  // The share's records under a group record when there are two or more; the one record
  // otherwise. None: action_error::missing_action.
  static VLMAction create_account_root(const VLMAccountFolderAction& share, vlm_action_type type,
                                       nova::data::Transaction& transaction);

  // The share's records in creation order, chunk by chunk, without a group record;
  // `skip_draft_uploads` leaves out the upload records of the chunks' local drafts.
  static std::vector<VLMAction> create_chunked_actions(const VLMAccountFolderAction& share, vlm_action_type type,
                                                       bool skip_draft_uploads, nova::data::Transaction& transaction);

  // One record of the share's items with its local effects.
  static VLMAction create_action_record(vlm_action_type type, const VLMAccountFolderAction& share,
                                        nova::data::Transaction& transaction);

  // The record of an answer to the invitation that is the request's first attachment (missing:
  // data_error::missing_attachment).
  static VLMAction create_calendar_action(const VLMRunActionInfo& info, nova::data::Transaction& transaction);
};
