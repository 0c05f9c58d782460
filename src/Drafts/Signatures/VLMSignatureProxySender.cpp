/*
 * Makes, copies and rebinds the model of a signature being edited. Both copies go through init,
 * which reads the signature and its account afresh, and then take over the edited content. After a
 * save, bind_saved_attachments carries the new record ids from the copy back to the live model.
 */
#include "Drafts/Signatures/VLMSignatureProxySender.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Model/VLMStoreReadCopy.h"
#include "Platform/Data/Stack.h"

#include <exception>

namespace {

void log_sender_copy_failure(const std::string& error) { log_error("VLMSignatureProxySender mutableCopy " + error); }

}  // namespace

std::shared_ptr<VLMSignatureProxySender> VLMSignatureProxySender::init(const VLMSignature& signature) {
  // The constructor is protected, so std::make_shared cannot reach it.
  std::shared_ptr<VLMSignatureProxySender> model(new VLMSignatureProxySender());
  model->signature_shadow = VLMSignatureShadow::make(signature);
  const VLMAccount account = signature.account();
  if (!account) throw VLMError(draft_error::missing_sender_account);
  model->sender_ = VLMComposerRenderSender::with_account(account);
  if (!model->sender_.account_shadow) throw VLMError(draft_error::missing_sender_account);
  model->set_style(composer_style::html);
  model->set_type(composer_type::new_message);
  return model;
}

// Failures come back as null rather than as a throw: a missing row is tested first, and a VLMError
// from init is caught. Callers must check for null.
std::shared_ptr<VLMSignatureProxySender> VLMSignatureProxySender::mutable_copy(nova::data::Transaction& transaction) const {
  const VLMSignature stored = signature_shadow ? signature_shadow->signature.in(transaction) : VLMSignature();
  if (!stored) {
    log_sender_copy_failure(VLMError(data_error::missing_signature).text());
    return nullptr;
  }
  std::shared_ptr<VLMSignatureProxySender> copy;
  try {
    copy = init(stored);
  } catch (const VLMError& error) {
    log_sender_copy_failure(error.text());
    return nullptr;
  }
  copy->attachments_.reserve(attachments_.size());
  for (const VLMComposerAttachment& attachment : attachments_) copy->attachments_.push_back(attachment.mutable_copy());
  copy->subject_ = subject_;
  copy->html_ = html_;
  return copy;
}

std::shared_ptr<VLMSignatureProxySender> VLMSignatureProxySender::mutable_copy() const {
  return vlm_copy_in_store_read(*this, "VLMSignatureProxySender");
}

// Matches by local_url and fills only empty ids, so existing bindings stay. If the saved copy
// holds image X with id "7", the live X gets "7"; an image added after the copy was taken keeps
// its empty id and counts as new in the next save.
void VLMSignatureProxySender::bind_saved_attachments(const VLMSignatureProxySender& saved) {
  for (const VLMComposerAttachment& stored : saved.attachments_) {
    if (stored.original_attachment_zguid.empty()) continue;
    for (VLMComposerAttachment& attachment : attachments_) {
      if (attachment.original_attachment_zguid.empty() && attachment.local_url == stored.local_url) {
        attachment.original_attachment_zguid = stored.original_attachment_zguid;
      }
    }
  }
}
