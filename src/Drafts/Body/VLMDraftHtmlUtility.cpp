/*
 * Puts a draft body together from the signature block and cleaned content, in an order that the
 * composer type decides. join_lines_html picks the layout; replies and forwards go on to
 * quote_reply_html, which adds the attribution and the quote. The source message's HTML or text
 * passes through clean_html before it is placed.
 */
#include "Drafts/Body/VLMDraftHtmlUtility.h"

#include "Core/Utilities/VLMCleanTag.h"
#include "Drafts/Body/VLMDraftRegex.h"
#include "Drafts/Body/VLMDraftSafeHtml.h"
#include "Drafts/Body/VLMDraftSignatureUtility.h"

namespace {

// The signature block of a body that has no quote: "<br>" + sig + "<br/>".
std::string signature_lines(const VLMComposerContentBag& bag) {
  return "<br>" + VLMDraftSignatureUtility::wrap_signature(bag) + "<br/>";
}

}  // namespace

std::string VLMDraftHtmlUtility::join_lines_html(const VLMComposerContentBag& bag) {
  switch (bag.composer_typex) {
    case composer_type::new_message:
    case composer_type::url: return "<br><br/> " + VLMDraftSignatureUtility::wrap_signature(bag) + "<br/>";
    case composer_type::reply:
    case composer_type::reply_all:
    case composer_type::forward: return "<br>" + quote_reply_html(bag);
    // A re-opened draft is returned without the container divs, and no signature block is added.
    case composer_type::editor: return clean_html(bag.text, bag.html, true);
    case composer_type::mail_to: return signature_lines(bag) + clean_html(bag.text, bag.html, false);
    case composer_type::custom:
      // The caller's HTML may come from a link in a mail: only what the sanitizer keeps.
      return bag.custom_html ? "<br>" + vlm_draft_safe_html::fragment(*bag.custom_html) : signature_lines(bag);
  }
  return signature_lines(bag);
}

std::string VLMDraftHtmlUtility::quote_reply_html(const VLMComposerContentBag& bag) {
  std::string cleaned = clean_html(bag.text, bag.html, false);
  cleaned = clean_tag_till_closure(cleaned, "style");
  cleaned = clean_tag_till_closure(cleaned, "title");
  // The source's body attributes move onto the quote's inner div.
  const std::optional<std::vector<std::string>> body =
      vlm_draft_regex::first_groups(cleaned, "<body([^>]*)>", "regex body fail ", true);
  // A body tag with dir="rtl" hands that attribute to the div. It has to be read before clean_tag
  // drops the tag below. Without a body tag, or when the regex fails, the div gets no attributes.
  const std::string body_attributes = body && !body->empty() ? body->front() : std::string();
  cleaned = clean_tag(cleaned, "body");
  cleaned = clean_tag(cleaned, "/body");
  const std::string quote = "<blockquote type=\"cite\" class=\"blockquote_class\"><div " + body_attributes + ">" +
                            cleaned + "</div></blockquote>";
  // With initial_text set, the quote built above goes unused; the signature still comes first.
  return VLMDraftSignatureUtility::wrap_signature(bag) + "<br/>" +
         (bag.initial_text ? *bag.initial_text : attribution(bag) + quote);
}
