/*
 * Finds the signature's row through the model's shadow and lets sync_signature write the model
 * into it. A null model, a null shadow and a vanished row give the same error.
 */
#include "Drafts/Save/VLMSaveSignatureDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Signatures/VLMSignatureProxySenderUtility.h"

bool VLMSaveSignatureDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!signature_sender || !signature_sender->signature_shadow) throw VLMError(data_error::missing_signature);
  const VLMSignature signature = signature_sender->signature_shadow->signature.in(transaction);
  if (!signature) throw VLMError(data_error::missing_signature);
  VLMSignatureProxySenderUtility::sync_signature(signature, *signature_sender, transaction);
  return true;
}
