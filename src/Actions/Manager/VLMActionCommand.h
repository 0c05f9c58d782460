// The arguments of one command given to VLMActionManager::run_action; they become the like-named
// fields of the request (VLMRunActionInfo). Absent lists and references stay absent.
#pragma once

#include "Actions/Records/VLMRunActionInfo.h"

struct VLMActionCommand {
  vlm_action_type action_type = vlm_action_type::none;
  std::optional<VLMRunActionInfo::Refs<VLMThread>> threads;
  std::optional<VLMRunActionInfo::Refs<VLMMessage>> messages;
  std::optional<VLMRunActionInfo::Refs<VLMAddress>> addresses;
  std::optional<VLMRunActionInfo::Refs<VLMAttachment>> attachments;
  VLMShadowRef<VLMFolder> folder_jolly;
  VLMShadowRef<VLMMessage> compose_message;
  std::shared_ptr<VLMComposerInfoBag> composer_bag;
  ::calendar_action calendar_action = ::calendar_action::accept;
  std::shared_ptr<VLMLocalMessageInfo> draft_info;
  std::optional<std::string> zguid_message;
  std::optional<std::string> gmail_message_id;
  std::optional<std::string> gmail_message_mail;
  std::function<void()> local_block;
  std::function<void(const std::optional<VLMError>&)> block;
};
