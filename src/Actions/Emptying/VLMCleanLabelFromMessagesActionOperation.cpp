/*
 * Runs the stored archive-all and clean-all actions by putting the shared folder-emptying chain
 * ahead of a closing step that holds the action record. One flag, set by the registered factory,
 * tells the two actions apart and travels down the chain to every pass.
 */
#include "Actions/Emptying/VLMCleanLabelFromMessagesActionOperation.h"

#include "Actions/Emptying/VLMCleanLabelFromMessagesOperation.h"
#include "Actions/Run/VLMActionOperationRegistry.h"

void VLMCleanLabelFromMessagesActionOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  VLMShadowRef<VLMFolder> folder;
  // An empty list or a null first entry leaves `folder` unset; the chain is still run, because its
  // closing step is what writes the record's outcome.
  if (!shadow->folder_remove_shadow.empty() && shadow->folder_remove_shadow.front())
    folder = shadow->folder_remove_shadow.front()->folder;
  VLMOperationList chain = vlm_clean_label_chain(folder, delete_, {});
  auto complete = VLMActionGenericCompleteDataOperation::make<VLMCleanLabelFromMessagesActionCompleteDataOperation>();
  complete->action_shadow = shadow;
  chain.push_back(complete);
  run_children(chain, chain_mode::op_class, vlm_class<VLMCleanLabelFromMessagesActionCompleteDataOperation>());
}

void vlm_install_emptying_operations() {
  for (const auto& [type, delete_messages] :
       {std::pair{vlm_action_type::archive_all, false}, std::pair{vlm_action_type::clean_all, true}}) {
    VLMActionOperationRegistry::shared().register_factory(
        std::string(vlm_action_type_text(type)), [delete_messages](const VLMActionShadow&) {
          auto operation = std::make_shared<VLMCleanLabelFromMessagesActionOperation>();
          operation->delete_ = delete_messages;
          return operation;
        });
  }
}
