/*
 * Fills the operation registry, tying the text of each action type to a factory for the operation
 * that carries it out. Ten label-changing types share one operation, because what differs between
 * them is read from the action's snapshot; the other five types have an operation each.
 */
#include "Actions/Operations/VLMActionOperationsInstall.h"

#include "Actions/Calendar/VLMActionModifyCalendarOperation.h"
#include "Actions/Operations/VLMActionDeleteOperation.h"
#include "Actions/Operations/VLMActionModifyInteractOperation.h"
#include "Actions/Operations/VLMActionOpenMessageOperation.h"
#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "Actions/Operations/VLMActionTrashOperation.h"
#include "Actions/Run/VLMActionOperationRegistry.h"

#include <string>

namespace {

template <class Operation>
void register_type(vlm_action_type type) {
  // The key is the text of the type, so a lookup has to use the same text. The factory ignores the
  // snapshot it is given and makes a new operation on each call, so two runs do not share an
  // operation object.
  VLMActionOperationRegistry::shared().register_factory(
      std::string(vlm_action_type_text(type)), [](const VLMActionShadow&) { return std::make_shared<Operation>(); });
}

}  // namespace

void vlm_install_action_operations() {
  for (vlm_action_type type :
       {vlm_action_type::archive, vlm_action_type::mark_as_read, vlm_action_type::mark_as_unread,
        vlm_action_type::mark_as_starred, vlm_action_type::mark_as_unstarred, vlm_action_type::mark_as_spam,
        vlm_action_type::mark_as_unspam, vlm_action_type::modify_label, vlm_action_type::move_to,
        vlm_action_type::move_to_inbox})
    register_type<VLMActionModifyInteractOperation>(type);
  register_type<VLMActionTrashOperation>(vlm_action_type::trash);
  register_type<VLMActionDeleteOperation>(vlm_action_type::delete_);
  register_type<VLMActionOpenMessageOperation>(vlm_action_type::open_message);
  register_type<VLMActionSendDraftOperation>(vlm_action_type::send_draft);
  register_type<VLMActionModifyCalendarOperation>(vlm_action_type::modify_calendar);
}
