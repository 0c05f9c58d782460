// The record that undoes or repeats a stored action.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Actions/VLMActionMessageLabels.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

// The type and folders of the record that undoes a leaf.
struct Reverse {
  vlm_action_type type;
  std::vector<VLMFolder> add;
  std::vector<VLMFolder> remove;
};

std::optional<Reverse> reverse_of(const VLMAction& action, vlm_action_type type) {
  switch (type) {
    case vlm_action_type::archive:
    case vlm_action_type::mark_as_read:
    case vlm_action_type::mark_as_unstarred:
    case vlm_action_type::mark_as_unspam:
      return Reverse{type, action.action_folders_remove(), {}};
    case vlm_action_type::mark_as_unread:
    case vlm_action_type::mark_as_starred:
    case vlm_action_type::mark_as_spam:
      return Reverse{type, {}, action.action_folders_add()};
    case vlm_action_type::modify_label:
    case vlm_action_type::move_to_inbox:
      return Reverse{type, action.action_folders_remove(), action.action_folders_add()};
    case vlm_action_type::trash: {
      // Back into the folder it was trashed from, out of the account's Trash.
      Reverse reverse{vlm_action_type::modify_label, {}, {}};
      if (VLMFolder current = action.action_current_folder()) reverse.add.push_back(current);
      if (VLMAccount account = action.action_account()) {
        if (VLMFolder trash = VLMAccountUtility::folder_of_type(account, raw_value(folder_type::trash))) {
          reverse.remove.push_back(trash);
        }
      }
      return reverse;
    }
    default:
      return std::nullopt;
  }
}

// The undo of a command that kept what its messages held names the messages it changed, and no
// thread: of those, each message that the undo changes on Gmail, with the labels to put back
// (for a trash all it held, since the store's trash took them all off; else those of the undo's
// folders). An undo with nothing to change is done at once and never runs.
void name_messages_to_restore(const VLMAction& inverse, const VLMAction& action, const Reverse& reverse,
                              bool trash, const VLMMessageLabels& before) {
  const std::vector<std::string> add = VLMActionMessageLabels::label_ids(reverse.add);
  const std::vector<std::string> remove = VLMActionMessageLabels::label_ids(reverse.remove);
  std::set<std::string> undone(add.begin(), add.end());
  undone.insert(remove.begin(), remove.end());

  std::vector<VLMMessage> messages;
  VLMMessageLabels restored;
  for (const VLMMessage& message : VLMActionMessageLabels::messages_of(action)) {
    const std::string id = message.gmailMessageId().value_or("");
    const auto found = before.find(id);
    if (found == before.end() || restored.count(id)) continue;
    std::set<std::string> held = found->second;
    if (!trash) std::erase_if(held, [&](const std::string& label) { return !undone.count(label); });
    if (VLMActionMessageLabels::gmail_change(held, add, remove).empty()) continue;
    messages.push_back(message);
    restored.emplace(id, std::move(held));
  }
  inverse.set_action_messages(messages);
  if (restored.empty()) {
    inverse.set_action_no_run(1);
    inverse.set_action_run_state(raw_value(vlm_action_run_state::done));
    return;
  }
  inverse.set_action_message_labels(VLMActionMessageLabels::encode(restored));
}

// Gmail's trash also takes a message out of the Inbox and out of Spam, whichever folder it was
// trashed from: an undo that knows what each message held puts those back too, on the messages
// that held them alone.
void add_what_gmail_trash_takes(const VLMAction& action, Reverse& reverse) {
  const VLMAccount account = action.action_account();
  if (!account) return;
  for (const folder_type type : {folder_type::inbox, folder_type::spam}) {
    const VLMFolder folder = VLMAccountUtility::folder_of_type(account, raw_value(type));
    if (folder && std::find(reverse.add.begin(), reverse.add.end(), folder) == reverse.add.end())
      reverse.add.push_back(folder);
  }
}

void link_to_original(const VLMAction& inverse, const VLMAction& original, bool undo) {
  if (undo) {
    inverse.set_original_undo_action(original);
    inverse.set_action_is_undo(1);
  } else {
    inverse.set_original_redo_action(original);
    inverse.set_action_is_redo(1);
  }
}

VLMAction inverse_of_group(const VLMAction& group, vlm_action_type type, bool undo, nova::data::Transaction& t) {
  const std::vector<VLMAction> subs = group.sub_actions();
  if (subs.empty()) throw VLMError(action_error::missing_sub_actions);
  group.set_action_no_run(0);

  VLMAction inverse = VLMActionUtility::create_action(type, t);
  link_to_original(inverse, group, undo);
  inverse.set_action_group(1);
  inverse.set_action_account(group.action_account());
  inverse.set_action_current_folder(group.action_current_folder());
  if (type == vlm_action_type::act_account_group) inverse.set_action_account_group(1);
  // The new group is linked below by its children; a group below a group keeps has_parent 0.
  bool runs = false;
  for (const VLMAction& sub : subs) {
    const VLMAction sub_inverse = VLMActionUtility::inverse_action(sub, inverse, undo, t);
    runs = runs || sub_inverse.action_no_run() == 0;
    inverse.add_to_sub_actions(sub_inverse);
  }
  // Nothing below it has anything to change: done as its records are.
  if (!runs) {
    inverse.set_action_no_run(1);
    inverse.set_action_run_state(raw_value(vlm_action_run_state::done));
  }
  return inverse;
}

}  // namespace

VLMAction VLMActionUtility::inverse_action(const VLMAction& action, const VLMAction& parent, bool undo,
                                           nova::data::Transaction& t) {
  const std::optional<std::string> text = action.action_type();
  const std::optional<vlm_action_type> type = text ? vlm_action_type_from_text(*text) : std::nullopt;
  if (!type) throw VLMError(action_error::missing_action_type);
  if (action.action_group() > 0) return inverse_of_group(action, *type, undo, t);

  std::optional<Reverse> reverse;
  if (undo) {
    reverse = reverse_of(action, *type);
    if (!reverse) throw VLMError(action_error::missing_undo_action);
  } else {
    reverse = Reverse{*type, action.action_folders_add(), action.action_folders_remove()};
  }

  const VLMMessageLabels before =
      undo ? VLMActionMessageLabels::decode(action.action_message_labels()) : VLMMessageLabels();
  if (*type == vlm_action_type::trash && !before.empty()) add_what_gmail_trash_takes(action, *reverse);

  VLMAction inverse = create_action(reverse->type, t);
  inverse.set_action_folders_add(reverse->add);
  inverse.set_action_folders_remove(reverse->remove);
  link_to_original(inverse, action, undo);
  inverse.set_action_account(action.action_account());
  inverse.set_action_current_folder(action.action_current_folder());
  if (!before.empty()) {
    name_messages_to_restore(inverse, action, *reverse, *type == vlm_action_type::trash, before);
  } else {
    // A redo, or a record that kept nothing of its messages (made by an older version).
    inverse.set_action_threads(action.action_threads());
    // A record that names messages only would otherwise undo nothing.
    inverse.set_action_messages(action.action_messages());
  }
  if (parent) {
    inverse.set_parent_action(parent);
    inverse.set_action_has_parent(1);
  }
  return inverse;
}
