// Makes the local draft of a composer about to open, in one store transaction: a new message,
// reply, reply-all, forward or custom message, or the re-opened draft of the editor type
// (VLMDraftUtility::create_draft). The compose path queues it on the composer manager's queue.
//
//   auto create = std::make_shared<VLMDraftCreateDataOperation>();
//   create->composer_info = info;
//   create->set_complete_block([](VLMBaseOperation& done) {
//     // done.error(), or done.result().get<VLMShadowRef<VLMLocalMessage>>(): the draft
//   });
//   queue.add_operation(create);
//
// Without composer_info: draft_error.missing_composer_info. The errors of create_draft pass on
// (nothing is then stored). composer_info is changed in place (a custom message's attachments
// get the zguid of their record; missing_attachments names what a reply or forward could not
// carry). The result is handed on as VLMCommittedDraftDataOperation says.
#pragma once

#include "Actions/Manager/VLMComposerLauncher.h"
#include "Drafts/Save/VLMCommittedDraftDataOperation.h"

#include <optional>

class VLMDraftCreateDataOperation : public VLMCommittedDraftDataOperation {
 public:
  std::optional<VLMComposerInfo> composer_info;

  VLMShadowRef<VLMLocalMessage> transaction_body(nova::data::Transaction& transaction) override;
};
