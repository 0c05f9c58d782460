/*
 * Keeps the labels messages held before a command and works out from them what an undo changes.
 * record() gathers the labels of the action's messages and stores them on the action as JSON text,
 * a list of label ids under each Gmail message id; decode() reads that text back. gmail_change and
 * store_change then compare the labels one message held with the ids to add or remove. record()
 * reads the messages' present folders, so it has to run before the command alters them.
 */
#include "Store/Actions/VLMActionMessageLabels.h"

#include "Store/Enums/VLMActionType.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <nlohmann/json.hpp>

namespace {

// The commands whose undo puts labels back.
bool keeps_message_labels(vlm_action_type type) {
  switch (type) {
    case vlm_action_type::archive:
    case vlm_action_type::trash:
    case vlm_action_type::mark_as_read:
    case vlm_action_type::mark_as_unread:
    case vlm_action_type::mark_as_starred:
    case vlm_action_type::mark_as_unstarred:
    case vlm_action_type::mark_as_spam:
    case vlm_action_type::mark_as_unspam:
    case vlm_action_type::modify_label:
    case vlm_action_type::move_to_inbox:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace VLMActionMessageLabels {

std::vector<std::string> label_ids(const std::vector<VLMFolder>& folders) {
  std::vector<std::string> ids;
  for (const VLMFolder& folder : folders)
    if (std::optional<std::string> id = folder.gmailLabelId(); id && !id->empty()) ids.push_back(*id);
  return ids;
}

std::vector<VLMMessage> messages_of(const VLMAction& action) {
  // A message named both directly and through its thread appears twice; record() merges the two
  // under their Gmail id.
  std::vector<VLMMessage> messages = action.action_messages();
  for (const VLMThread& thread : action.action_threads())
    for (const VLMMessage& message : VLMThreadUtility::get_messages(thread)) messages.push_back(message);
  return messages;
}

std::string encode(const VLMMessageLabels& labels) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [message_id, label_ids] : labels) object[message_id] = label_ids;
  return object.dump();
}

VLMMessageLabels decode(const std::optional<std::string>& text) {
  VLMMessageLabels labels;
  if (!text || text->empty()) return labels;
  // The last argument turns exceptions off: broken text gives a discarded value, which is not an
  // object and so ends as an empty map.
  const nlohmann::json object = nlohmann::json::parse(*text, nullptr, false);
  if (!object.is_object()) return labels;
  for (const auto& [message_id, label_ids] : object.items()) {
    // One malformed entry drops the whole record, so a caller does not get half of it.
    if (!label_ids.is_array()) return {};
    // Created before the ids are read, so a message with an empty list stays in the map as one
    // that held none of the labels.
    std::set<std::string>& held = labels[message_id];
    for (const auto& id : label_ids) {
      if (!id.is_string()) return {};
      held.insert(id.get<std::string>());
    }
  }
  return labels;
}

Change gmail_change(const std::set<std::string>& held, const std::vector<std::string>& add,
                    const std::vector<std::string>& remove) {
  Change change;
  // Held {A} with add [A, B] and remove [A, C] gives add [A] and remove [C]: B was not there
  // before, and A was.
  for (const std::string& id : add)
    if (held.count(id)) change.add.push_back(id);
  for (const std::string& id : remove)
    if (!held.count(id)) change.remove.push_back(id);
  return change;
}

Change store_change(const std::set<std::string>& held, const std::vector<std::string>& remove) {
  Change change;
  const std::set<std::string> removed(remove.begin(), remove.end());
  // The whole held set goes back, less the ids in `remove`: held {A, B} with remove [B, C] gives
  // add [A] and remove [C].
  for (const std::string& id : held)
    if (!removed.count(id)) change.add.push_back(id);
  for (const std::string& id : remove)
    if (!held.count(id)) change.remove.push_back(id);
  return change;
}

void record(const VLMAction& action) {
  const std::optional<vlm_action_type> type =
      action.action_type() ? vlm_action_type_from_text(*action.action_type()) : std::nullopt;
  if (!type || !keeps_message_labels(*type)) return;

  // A trash takes every folder off the message in the store, so all of them count.
  const bool all_labels = *type == vlm_action_type::trash;
  std::set<std::string> changed;
  for (const std::vector<VLMFolder>& folders : {action.action_folders_add(), action.action_folders_remove()})
    for (std::string& id : label_ids(folders)) changed.insert(std::move(id));

  VLMMessageLabels labels;
  for (const VLMMessage& message : messages_of(action)) {
    const std::optional<std::string> gmail_id = message.gmailMessageId();
    if (!gmail_id || gmail_id->empty()) continue;
    std::set<std::string>& held = labels[*gmail_id];
    // For a message holding A and B, an archive that takes off A records {A}, while a trash
    // records {A, B}.
    for (const VLMFolder& folder : message.folders()) {
      const std::optional<std::string> id = folder.gmailLabelId();
      if (id && !id->empty() && (all_labels || changed.count(*id))) held.insert(*id);
    }
  }
  // When no message has a Gmail id, the action keeps the labels text it had.
  if (!labels.empty()) action.set_action_message_labels(encode(labels));
}

}  // namespace VLMActionMessageLabels
