// What the messages of a label-changing command or a trash held before it: per Gmail message
// id, the label ids it had of those the command changes (for a trash, all of them, since the
// store's trash takes every folder off a message). The record keeps it in
// action_message_labels as a JSON object, {"<message id>": ["<label id>", ...]}, written when
// the record is made, before any local effect.
//
// The record that undoes such a command names those messages alone and carries, per message,
// the labels to put back: on Gmail it adds a label to add only to the messages that held it and
// removes a label to remove only from those that did not; in the store it also puts back each
// other label the message held (what the store's trash took off).
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using VLMMessageLabels = std::map<std::string, std::set<std::string>>;

namespace VLMActionMessageLabels {

std::string encode(const VLMMessageLabels& labels);
// Absent or unreadable text (a record made before messages were kept) reads as empty.
VLMMessageLabels decode(const std::optional<std::string>& text);

// The labels one call adds and removes.
struct Change {
  std::vector<std::string> add;
  std::vector<std::string> remove;
  bool empty() const { return add.empty() && remove.empty(); }
};

// The Gmail change of an undo for a message that held `held`: of `add` the labels it held, of
// `remove` those it did not, each in list order.
Change gmail_change(const std::set<std::string>& held, const std::vector<std::string>& add,
                    const std::vector<std::string>& remove);
// The store change of the same undo: every label of `held` not in `remove`, and of `remove` the
// labels it did not hold.
Change store_change(const std::set<std::string>& held, const std::vector<std::string>& remove);

// The Gmail label ids of `folders` (folders without one left out), in order.
std::vector<std::string> label_ids(const std::vector<VLMFolder>& folders);
// The messages a record acts on: those it names, then those of the threads it names.
std::vector<VLMMessage> messages_of(const VLMAction& action);

// Writes action_message_labels of a new label-changing or trash record from its threads' live
// messages (or its messages) and its folder lists; other types and messages without a Gmail id
// are left out.
void record(const VLMAction& action);

}  // namespace VLMActionMessageLabels
