/*
 * Makes a stored action in the caller's transaction, keeping its type as text.
 */
#include "Store/Actions/VLMActionUtility.h"

#include <string>

VLMAction VLMActionUtility::create_action(vlm_action_type type, nova::data::Transaction& t) {
  VLMAction action = VLMAction::create(t);
  action.set_action_type(std::string(vlm_action_type_text(type)));
  return action;
}
