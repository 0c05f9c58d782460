// The signature block of a message body.
#pragma once

#include "Drafts/Body/VLMComposerContentBag.h"

#include <string>

class VLMDraftSignatureUtility {
 public:
  VLMDraftSignatureUtility() = delete;

  // '<div class="gmail_signature">' + content + "</div>", always; the content is the bag's
  // signature for its style when the sender uses signatures (useSignature above 0), else empty
  // (a markdown message's too). Signature HTML is sanitised, signature text escaped.
  static std::string wrap_signature(const VLMComposerContentBag& bag);
};
