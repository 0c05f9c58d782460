/*
 * Copies the message identifiers of a command, with the dispatcher's account manager, into a fresh
 * operation and queues it; a null or unsupported command leaves the queue untouched.
 */
#include "App/Delegate/VLMAppInterfaceDispatcher.h"

#include "Actions/Operations/VLMShowSelectMessageOperation.h"
#include "Core/Logging/VLMLog.h"

#include <string>

void VLMAppInterfaceDispatcher::run(const std::shared_ptr<VLMRunActionInfo>& info) {
  if (!info) return;
  if (info->action_type != vlm_action_type::show_select_message) {
    ::log_warn("interface command not handled " + std::string(vlm_action_type_text(info->action_type)));
    return;
  }
  auto show = std::make_shared<VLMShowSelectMessageOperation>();
  show->zguid_message = info->zguid_message;
  show->gmail_message_id = info->gmail_message_id;
  show->gmail_message_mail = info->gmail_message_mail;
  // A null account_manager_ is passed on unchanged; no shared one is looked up here.
  show->account_manager = account_manager_;
  interface_queue.add_operation(show);
}
