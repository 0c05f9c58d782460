// Record logic of stored user actions that the store's own upkeep and the action subsystem both
// need: the record that undoes or repeats a stored action, the order in which the leaf records
// of a batch run, and which records attached to a thread or a message may still run.
//
// A namespace rather than a class of static members: the rest of VLMActionUtility (the look of
// each action type, menus and swipe choices) lives with the action subsystem above the store
// and is declared there.
//
// inverse_action, retryable_actions, may_still_run and temp_remove_folder read and write
// entities, so they run inside the caller's store transaction; flatten_actions works on shadows
// only and runs anywhere.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <memory>
#include <vector>

namespace VLMActionUtility {

// A new record of that type; everything else keeps the store's defaults.
VLMAction create_action(vlm_action_type type, nova::data::Transaction& transaction);

// A new record that undoes (`undo`) or repeats the given one, with the inverses of its
// sub-actions below it; `parent` (a null handle at the top) becomes the parent of a leaf. The
// undo of a leaf that kept what its messages held (VLMActionMessageLabels) names only the
// messages it changes back, each with the labels to put back; other leaves name the threads and
// messages of the given one.
// Throws VLMError action_error::missing_action_type for a type text that names no type,
// missing_sub_actions for a group without sub-actions and missing_undo_action for a leaf that
// cannot be undone (delete, move_to and every command without a reverse); a failure anywhere
// in a group fails the whole inverse, and the caller's transaction with it.
VLMAction inverse_action(const VLMAction& action, const VLMAction& parent, bool undo,
                         nova::data::Transaction& transaction);

// The leaf actions of the shadows in the order they run: shadows set not to run are left out
// with everything below them, each group is replaced by its flattened sub-actions, and the
// result is sorted by creation date, oldest first (equal dates keep their order).
std::vector<std::shared_ptr<VLMActionShadow>> flatten_actions(const std::vector<std::shared_ptr<VLMActionShadow>>& shadows);

// Whether the record may still run: to run, neither done nor canceled, retryable, and fewer
// than 5 attempts.
bool may_still_run(const VLMAction& action);

// The records of the thread (or the message) that may still run, in the order of the relation;
// empty when there are none.
std::vector<VLMAction> retryable_actions(const VLMThread& thread);
std::vector<VLMAction> retryable_actions(const VLMMessage& message);

// Whether a new record hides its threads from the lists at once: it removes a folder, or it is
// a delete or a trash.
bool temp_remove_folder(const VLMAction& action);

}  // namespace VLMActionUtility
