// The save of an edited signature into its row, in one store transaction. The Signature pane
// queues one on its own serial queue with a copy of the model taken on the main thread
// (VLMSignatureProxySender::mutable_copy), so the editor keeps changing the original.
//
//   auto save = std::make_shared<VLMSaveSignatureDataOperation>();
//   save->signature_sender = model->mutable_copy();   // null: the save fails
//   save->set_complete_block([](VLMBaseOperation& done) { /* done.error(), or stored */ });
//   op_queue.add_operation(save);
//
// Result: true. Errors: no signature_sender, or its signature no longer stored,
// data_error.missing_signature; then those of VLMSignatureProxySenderUtility::sync_signature
// (nothing of the save is then stored). The model handed in is changed (images no longer on its
// page dropped, new ones bound to their records).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Drafts/Signatures/VLMSignatureProxySender.h"

#include <memory>

class VLMSaveSignatureDataOperation : public VLMDataOperation<bool> {
 public:
  std::shared_ptr<VLMSignatureProxySender> signature_sender;

  bool transaction_body(nova::data::Transaction& transaction) override;
};
