#include "App/Demo/VLMDemoSend.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Manager/VLMComposerContentController.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "App/Demo/VLMDemoOutput.h"
#include "Platform/Data/Stack.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMWindowQueries.h"

namespace {

std::vector<std::shared_ptr<VLMComposerContentController>> open_composers() {
  return VLMWindowQueries::composer_view_controllers<VLMComposerContentController>();
}

// The selected account's Sent folder, selected; false without one.
bool select_sent() {
  auto manager = VLMAccountManager::shared();
  auto stack = VLMAccountManager::stack();
  if (!manager || !stack) return false;
  const VLMShadowRef<VLMAccount> account = manager->my_selected_account;
  const VLMShadowRef<VLMFolder> sent = stack->perform_read([&](nova::data::Transaction& t) {
    const VLMAccount found = account.in(t);
    const VLMFolder folder = found ? VLMAccountUtility::folder_of_type(found, raw_value(folder_type::sent)) : VLMFolder();
    return folder ? VLMShadowRef<VLMFolder>(folder) : VLMShadowRef<VLMFolder>();
  });
  if (!sent) return false;
  manager->select_folder(sent, true);
  return true;
}

}  // namespace

void VLMDemoSend::next(stage to) {
  stage_ = to;
  polls_ = 0;
}

bool VLMDemoSend::give_up(const std::string& what) {
  demo_say("demo send: " + what);
  next(stage::done);
  return true;
}

bool VLMDemoSend::step() {
  ++polls_;
  switch (stage_) {
    case stage::compose: {
      auto bag = std::make_shared<VLMComposerInfoBag>();
      bag->to = {recipient};
      bag->subject = std::string(subject);
      bag->text = std::string("<p>Hi Sam,</p><p>this message was written and sent by Nova's headless demo.</p>");
      VLMActionCommand command;
      command.action_type = vlm_action_type::compose_custom;
      command.composer_bag = bag;
      VLMActionManager::shared().run_action(std::move(command));
      demo_say(std::string("demo composing to ") + recipient);
      next(stage::wait_composer);
      return false;
    }
    case stage::wait_composer: {
      const auto composers = open_composers();
      // The editor's page needs a moment to load before the send reads it.
      if (composers.empty() || !composers.front()->has_composer_message() || !composers.front()->can_send() ||
          polls_ < 20) {
        return polls_ > stage_cap && give_up("no composer opened");
      }
      composers.front()->composer_send(0);
      demo_say("demo sending");
      next(stage::wait_send);
      return false;
    }
    case stage::wait_send: {
      const bool sending = !VLMActionManager::shared().sending_guids().empty();
      send_seen_ = send_seen_ || sending;
      if (!send_seen_ || sending || !open_composers().empty()) return polls_ > stage_cap && give_up("the send did not end");
      if (!select_sent()) return give_up("no Sent folder");
      demo_say("demo sent; Sent selected");
      next(stage::done);
      return true;
    }
    case stage::done: return true;
  }
  return true;
}
