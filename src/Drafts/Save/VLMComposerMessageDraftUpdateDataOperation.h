// The save of a composer's message into its local draft, in one store transaction: every save of
// a composer (auto-save, Save Draft, close with Save, send) queues one on the composer's own
// serial queue, with the draft info of the monitored draft and a copy of the model taken on the
// main thread (VLMComposerProxyMessage::mutable_copy), so the panes keep editing the original.
//
//   auto save = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
//   save->draft_info = VLMLocalMessageInfo::make(monitored_draft);   // flags set by the caller
//   save->composer_message = model.mutable_copy();                    // null: the save fails
//   save->set_complete_block([info = save->draft_info](VLMBaseOperation& done) {
//     // done.error(): nothing was saved; else the draft holds the copy and `info` can go on to
//     // an update_draft or send_draft action (VLMActionManager::run_action)
//   });
//   composer_queue.add_operation(save);
//
// The info's end_editing is copied into the model first (1 or more ends the draft's editing:
// local_editing_draft 0), then the model is written into the draft
// (VLMComposerProxyMessageUtility::update_draft). Result: the draft, as a
// VLMShadowRef<VLMLocalMessage>. Errors, in this order: no composer_message,
// draft_error.missing_composer_message; no draft_info, or no stored draft of its draft_guid,
// draft_error.missing_draft; then those of update_draft (nothing of the save is then stored).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <memory>

class VLMComposerMessageDraftUpdateDataOperation : public VLMDataOperation<VLMShadowRef<VLMLocalMessage>> {
 public:
  std::shared_ptr<VLMLocalMessageInfo> draft_info;
  std::shared_ptr<VLMComposerProxyMessage> composer_message;

  VLMShadowRef<VLMLocalMessage> transaction_body(nova::data::Transaction& transaction) override;
};
