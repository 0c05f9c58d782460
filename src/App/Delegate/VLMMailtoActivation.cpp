/*
 * Translates a parsed mailto link into a compose command and registers the handler that sends it
 * on. The recipients and subject travel in a newly made bag, so no two links share one.
 */
#include "App/Delegate/VLMMailtoActivation.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

namespace VLMMailtoActivation {

VLMActionCommand command_for(const VLMMailtoLink& link) {
  auto bag = std::make_shared<VLMComposerInfoBag>();
  bag->to = link.to;
  bag->cc = link.cc;
  bag->bcc = link.bcc;
  // An empty subject is not assigned, leaving the bag's field at its default.
  if (!link.subject.empty()) bag->subject = link.subject;
  VLMActionCommand command;
  command.action_type = vlm_action_type::compose_custom;
  command.composer_bag = std::move(bag);
  return command;
}

void install(Runner run) {
  VLMPresenterUtility::set_mailto_handler([run = std::move(run)](const VLMMailtoLink& link) {
    VLMActionCommand command = command_for(link);
    if (run) {
      run(std::move(command));
    } else {
      VLMActionManager::shared().run_action(std::move(command));
    }
    // Returned for every link, whatever became of the command.
    return true;
  });
}

}  // namespace VLMMailtoActivation
