/*
 * Turns one run request into stored action records and answers the root record. create_records
 * chooses the path by command type: folder cleaning, calendar answer, draft, or the standard path.
 * The standard path loads the items, resolves the folder lists, splits the items into one share
 * per account and has each share cut into chunk records. Group records are then put on top only
 * where there is more than one child, first within an account and then across accounts. Each step
 * works in the transaction it is handed, and errors are thrown to the caller.
 */
#include "Actions/Records/VLMActionCreateDataOperation.h"

#include "Actions/Records/VLMDraftRecipientUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

using nova::data::Transaction;
using Share = VLMActionCreateDataOperation::VLMAccountFolderAction;

namespace {

// The entities of the references that still exist in the transaction, in order.
template <class Entity>
std::vector<Entity> existing(const std::optional<VLMRunActionInfo::Refs<Entity>>& refs, Transaction& t) {
  // An absent list and a list whose entities are all gone both give an empty result; request_items
  // relies on this when it tests for nothing left.
  std::vector<Entity> found;
  if (!refs) return found;
  found.reserve(refs->size());
  for (const VLMShadowRef<Entity>& ref : *refs) {
    if (Entity entity = ref.in(t)) found.push_back(entity);
  }
  return found;
}

template <class Entity>
std::vector<VLMEntityHandle> handles(const std::vector<Entity>& entities) {
  return std::vector<VLMEntityHandle>(entities.begin(), entities.end());
}

// False for a null folder, so callers need no check of their own.
bool is_type(const VLMFolder& folder, folder_type type) { return folder && folder.folderType() == raw_value(type); }

bool is_unified(const VLMAccount& account) {
  return account && account.accountType() == raw_value(account_type::all);
}

VLMFolder folder_of_type(const VLMAccount& account, std::int16_t type) {
  return VLMAccountUtility::folder_of_type(account, type);
}

// The folder type each folder command adds or removes in place of the request's type list.
struct FolderCommand {
  vlm_action_type type;
  std::optional<folder_type> add;
  std::optional<folder_type> remove;
};
// A side left empty here keeps the request's own types for that side: archive replaces the types
// to remove with inbox and leaves the types to add alone.
constexpr FolderCommand folder_commands[] = {
    {vlm_action_type::archive, std::nullopt, folder_type::inbox},
    {vlm_action_type::mark_as_read, std::nullopt, folder_type::unread},
    {vlm_action_type::mark_as_unread, folder_type::unread, std::nullopt},
    {vlm_action_type::mark_as_starred, folder_type::starred, std::nullopt},
    {vlm_action_type::mark_as_unstarred, std::nullopt, folder_type::starred},
    {vlm_action_type::mark_as_spam, folder_type::spam, std::nullopt},
    {vlm_action_type::mark_as_unspam, std::nullopt, folder_type::spam},
    {vlm_action_type::move_to_inbox, folder_type::inbox, std::nullopt},
};

// The request's threads, else its messages, as far as they exist.
std::vector<VLMEntityHandle> request_items(const VLMRunActionInfo& info, Transaction& t) {
  // Messages are considered only when the request has no thread list at all. A thread list whose
  // threads have all gone does not fall back to messages but ends in the same error as an empty
  // request.
  std::vector<VLMEntityHandle> items;
  if (info.threads) {
    items = handles(existing(info.threads, t));
  } else if (info.messages) {
    items = handles(existing(info.messages, t));
  } else {
    throw VLMError(action_error::missing_threads_messages);
  }
  if (items.empty()) throw VLMError(action_error::missing_threads_messages);
  return items;
}

// In the Drafts folder a command works on the draft messages of the items.
std::vector<VLMEntityHandle> draft_messages(const std::vector<VLMEntityHandle>& items) {
  // Threads are opened up into messages, so the result holds messages only: a thread of three
  // messages with one in the draft folder gives one entry. The result can be empty, in which case
  // no share comes of it.
  std::vector<VLMEntityHandle> drafts;
  auto keep = [&drafts](const VLMMessage& message) {
    if (VLMMessageUtility::is_in_folder_type(message, folder_type::draft)) drafts.push_back(message);
  };
  for (const VLMEntityHandle& item : items) {
    if (VLMThread thread = VLMThread::cast(item.object())) {
      for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) keep(message);
    } else if (VLMMessage message = VLMMessage::cast(item.object())) {
      keep(message);
    }
  }
  return drafts;
}

// Text for the log lines only; it copes with null handles and with entities that are neither
// threads nor messages.
std::string describe(const VLMEntityHandle& item) {
  if (VLMThread thread = VLMThread::cast(item.object())) return "thread " + thread.gmailThreadId().value_or("-");
  if (VLMMessage message = VLMMessage::cast(item.object())) return VLMMessageUtility::debug_description(message);
  return item ? item.object().entity().name() : std::string("nil");
}

// Null for an item that is neither a thread nor a message, and for one without an account.
VLMAccount account_of(const VLMEntityHandle& item) {
  if (VLMThread thread = VLMThread::cast(item.object())) return thread.account();
  if (VLMMessage message = VLMMessage::cast(item.object())) return message.account();
  return VLMAccount();
}

// True for an empty list, so account_folder_actions passes only groups that have members.
bool all_of_kind(const std::vector<VLMEntityHandle>& items, const nova::data::Entity& entity) {
  for (const VLMEntityHandle& item : items)
    if (!item.object().is_kind_of(entity)) return false;
  return true;
}

// The command's folders as folders of the share's account: folders of the unified account
// become the account's folders of the same type, folders without account are dropped; without
// entities, each type becomes the account's folder of that type.
std::vector<VLMFolder> share_folders(const std::vector<VLMFolder>& entities, const std::vector<folder_type>& types,
                                     const VLMAccount& account) {
  // The types count only when the entity list is empty to begin with. If entities were given but
  // all of them are dropped, the result stays empty and the types are not used instead.
  std::vector<VLMFolder> folders;
  if (!entities.empty()) {
    for (const VLMFolder& folder : entities) {
      const VLMAccount owner = folder.account();
      if (!owner) continue;
      if (!is_unified(owner)) {
        folders.push_back(folder);
      } else if (VLMFolder own = folder_of_type(account, folder.folderType())) {
        folders.push_back(own);
      }
    }
    return folders;
  }
  // Types for which the account has no folder are passed over, so the result can be shorter than
  // the type list.
  for (folder_type type : types) {
    if (VLMFolder own = folder_of_type(account, raw_value(type))) folders.push_back(own);
  }
  return folders;
}

// Emptying a folder: one record naming the folder, not split by account.
VLMAction create_folder_cleaning(const VLMRunActionInfo& info, Transaction& t) {
  // The account comes from the folder, so a folder that no longer exists leaves the record with
  // neither.
  VLMAction record = VLMActionUtility::create_action(info.action_type, t);
  if (VLMFolder folder = info.current_folder.in(t)) {
    record.add_to_action_folders_remove(folder);
    record.set_action_account(folder.account());
  }
  return record;
}

// Checks the items before the current folder, so a request that lacks both reports the missing
// items. Both checks come before a record is created.
VLMAction create_standard_records(const VLMRunActionInfo& info, Transaction& t) {
  std::vector<VLMEntityHandle> items = request_items(info, t);
  const VLMFolder current = info.current_folder.in(t);
  if (!current) throw VLMError(action_error::missing_current_folder);
  const VLMActionCreateDataOperation::VLMCommandFolders folders = VLMActionCreateDataOperation::folders_for_type(info, t);
  // From here on the shares hold messages in place of threads, so the records name the single
  // drafts and not their whole conversations.
  if (is_type(current, folder_type::draft)) items = draft_messages(items);

  const std::vector<Share> shares = VLMActionCreateDataOperation::account_folder_actions(items, current, folders);
  // Nothing could be placed with an account: the root is then a bare record of the type, with no
  // items, folders or account set on it.
  if (shares.empty()) {
    log_warn("no account_actions for action");
    return VLMActionUtility::create_action(info.action_type, t);
  }
  if (shares.size() == 1) return VLMActionCreateDataOperation::create_account_root(shares.front(), info.action_type, t);

  std::vector<VLMAction> roots;
  for (const Share& share : shares) {
    roots.push_back(VLMActionCreateDataOperation::create_account_root(share, info.action_type, t));
  }
  // The group is given no account, since its children belong to different ones. The children may
  // themselves be groups, which makes the tree up to three levels deep.
  VLMAction group = VLMActionUtility::create_action(vlm_action_type::act_account_group, t);
  group.set_action_group(1);
  group.set_action_account_group(1);
  group.set_action_is_retryable(1);
  for (const VLMAction& root : roots) {
    root.set_action_has_parent(1);
    root.set_parent_action(group);
  }
  return group;
}

}  // namespace

VLMActionCreateDataOperation::Shadows VLMActionCreateDataOperation::transaction_body(Transaction& t) {
  if (!info) throw VLMError(action_error::missing_run_action_info);
  return {VLMActionShadow::make(create_records(*info, t))};
}

// The special kinds are sorted out first because they do not need the thread or message list that
// the standard path insists on.
VLMAction VLMActionCreateDataOperation::create_records(const VLMRunActionInfo& info, Transaction& t) {
  const vlm_action_type type = info.action_type;
  if (type == vlm_action_type::archive_all || type == vlm_action_type::clean_all) return create_folder_cleaning(info, t);
  if (type == vlm_action_type::modify_calendar) return create_calendar_action(info, t);
  if (vlm_is_draft_action(type)) {
    // The draft itself is required, but the current folder is passed on as found, even null; only
    // the standard path demands one.
    if (!info.draft_info) throw VLMError(draft_error::missing_draft);
    return VLMDraftRecipientUtility::create_draft_action(*info.draft_info, type, info.current_folder.in(t), t);
  }
  return create_standard_records(info, t);
}

// Starts from the request's lists and then lets the command's row override the types. For
// mark_as_read, the types to remove become just unread, whatever the request listed. Entity lists
// are left as they are, and share_folders prefers them over the types.
VLMActionCreateDataOperation::VLMCommandFolders VLMActionCreateDataOperation::folders_for_type(
    const VLMRunActionInfo& info, Transaction& t) {
  VLMCommandFolders folders;
  folders.add = existing(info.folders_add, t);
  folders.remove = existing(info.folders_remove, t);
  folders.add_types = info.folders_add_type.value_or(std::vector<folder_type>());
  folders.remove_types = info.folders_remove_type.value_or(std::vector<folder_type>());
  for (const FolderCommand& command : folder_commands) {
    if (command.type != info.action_type) continue;
    if (command.add) folders.add_types = {*command.add};
    if (command.remove) folders.remove_types = {*command.remove};
  }
  return folders;
}

// Works in two passes: the first groups the items by account mail, the second turns each group
// into a share with its folders resolved. A group that fails a check is left out while the others
// go on, so the result can be empty.
std::vector<Share> VLMActionCreateDataOperation::account_folder_actions(const std::vector<VLMEntityHandle>& items,
                                                                        const VLMFolder& current_folder,
                                                                        const VLMCommandFolders& folders) {
  // Grouped by account mail, the groups in the order their first items came.
  std::vector<std::pair<std::string, std::vector<VLMEntityHandle>>> groups;
  for (const VLMEntityHandle& item : items) {
    if (!VLMThread::cast(item.object()) && !VLMMessage::cast(item.object())) {
      ::log_error("thread_message not thread not message " + describe(item));
      continue;
    }
    const VLMAccount account = account_of(item);
    // The mail is the grouping key, so an item without an account or with an empty mail cannot be
    // placed.
    const std::string mail = account ? account.mail().value_or("") : std::string();
    if (mail.empty()) {
      ::log_error("thread_message not account_mail " + describe(item));
      continue;
    }
    // A linear search over a vector keeps the groups in order of arrival, where a map would sort
    // them by mail: items of b, a, b give b with two items, then a with one.
    auto group = std::find_if(groups.begin(), groups.end(), [&mail](const auto& g) { return g.first == mail; });
    if (group == groups.end()) group = groups.insert(groups.end(), {mail, {}});
    group->second.push_back(item);
  }

  std::vector<Share> shares;
  for (auto& [mail, members] : groups) {
    if (members.empty()) continue;
    // A group that mixes threads and messages is dropped whole. This upholds the rule that a share
    // holds one kind, which create_action_record needs to fill its record.
    if (!all_of_kind(members, VLMThread::entity()) && !all_of_kind(members, VLMMessage::entity())) {
      ::log_error("thread_message not account");
      continue;
    }
    Share share;
    // The members share one mail, so the first one's account stands for the group.
    share.account = account_of(members.front());
    if (!share.account) continue;
    share.current_folder = current_folder;
    // A command given in a unified folder is moved to the account's own folder of the same type;
    // an account that has no such folder loses its share.
    if (is_unified(current_folder.account())) {
      share.current_folder = folder_of_type(share.account, current_folder.folderType());
      if (!share.current_folder) continue;
    }
    share.folder_add = share_folders(folders.add, folders.add_types, share.account);
    share.folder_remove = share_folders(folders.remove, folders.remove_types, share.account);
    share.threads_messages = std::move(members);
    shares.push_back(std::move(share));
  }
  return shares;
}

// Passes false for skip_draft_uploads, so upload records count towards the number that decides on
// a group.
VLMAction VLMActionCreateDataOperation::create_account_root(const Share& share, vlm_action_type type, Transaction& t) {
  const std::vector<VLMAction> records = create_chunked_actions(share, type, false, t);
  if (records.empty()) throw VLMError(action_error::missing_action);
  // Ten read threads without local drafts make one record, which is itself the root; an eleventh
  // starts a second chunk, and the two records get a group.
  if (records.size() == 1) return records.front();

  VLMAction group = VLMActionUtility::create_action(vlm_action_type::act_group, t);
  group.set_action_account(share.account);
  group.set_action_is_undoable(1);
  group.set_action_is_redoable(1);
  group.set_action_group(1);
  group.set_action_is_retryable(1);
  // Links the records in creation order. Both the parent and the has-parent mark are set on the
  // child, the same pair that create_standard_records sets under an account group.
  for (const VLMAction& record : records) {
    record.set_parent_action(group);
    record.set_action_has_parent(1);
  }
  return group;
}
