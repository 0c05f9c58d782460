/*
 * Builds the signature block: plain text is escaped and HTML sanitised before either enters the
 * div, which is returned even when empty.
 */
#include "Drafts/Body/VLMDraftSignatureUtility.h"

#include "Drafts/Body/VLMDraftSafeHtml.h"
#include "Store/Signatures/VLMSignatureUtility.h"

std::string VLMDraftSignatureUtility::wrap_signature(const VLMComposerContentBag& bag) {
  std::string content;
  // useSignature is a number, so 0 and negative values alike mean no signature.
  if (bag.sender && bag.sender.useSignature() > 0 && bag.signature) {
    const std::optional<std::string> body = VLMSignatureUtility::signature_body(bag.signature, bag.composer_stylex);
    if (body && !body->empty()) {
      // Send-as signatures come from the server: HTML only as the sanitizer keeps it.
      content = bag.composer_stylex == composer_style::plain ? vlm_draft_safe_html::text(*body)
                                                              : vlm_draft_safe_html::fragment(*body);
    }
  }
  return "<div class=\"gmail_signature\">" + content + "</div>";
}
