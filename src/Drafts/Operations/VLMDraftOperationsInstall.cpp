/*
 * Registers one factory per listed action type, keyed by the type's text. The factory ignores the
 * action it is passed and makes a new operation on each call, so runs share no operation object.
 */
#include "Drafts/Operations/VLMDraftOperationsInstall.h"

#include "Actions/Run/VLMActionOperationRegistry.h"
#include "Drafts/Operations/VLMActionDraftCRUDOperation.h"

#include <string>

void vlm_install_draft_operations() {
  for (vlm_action_type type : {vlm_action_type::find_draft, vlm_action_type::get_draft, vlm_action_type::create_draft,
                               vlm_action_type::update_draft, vlm_action_type::delete_draft})
    VLMActionOperationRegistry::shared().register_factory(
        std::string(vlm_action_type_text(type)),
        [](const VLMActionShadow&) { return std::make_shared<VLMActionDraftCRUDOperation>(); });
}
