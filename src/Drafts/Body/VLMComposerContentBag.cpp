/*
 * Fills a bag with the sender and a signature, looking up the sender's own only for a null handle.
 */
#include "Drafts/Body/VLMComposerContentBag.h"

#include "Store/Signatures/VLMSignatureUtility.h"

VLMComposerContentBag VLMComposerContentBag::init(const VLMAccount& sender, const VLMSignature& signature) {
  VLMComposerContentBag bag;
  bag.sender = sender;
  bag.signature = signature ? signature : VLMSignatureUtility::account_signature(sender);
  return bag;
}
