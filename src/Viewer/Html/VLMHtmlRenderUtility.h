// The HTML building blocks of the viewer's pages (also used by the drafts subsystem). Message
// HTML reaches a page only through clean_html or remove_scripts, and both end in the allow-list
// sanitizer (Platform/Html/HtmlSanitizer.h): what they give is safe to put into a page.
#pragma once

#include <string>

// The cleaned HTML of a message and whether quoted text or a signature was taken out.
struct VLMCleanedHtml {
  std::string html;
  bool has_quote = false;
};

class VLMHtmlRenderUtility {
 public:
  // The message's HTML without scripts and without its head; in a conversation (a thread of two
  // or more messages), or with `show_only_quote`, the first element that each of these
  // selectors finds is taken out, in this order (each logged with its tag when the selection
  // fails):
  //   ".velmora_on" ("velmora_on "), ".gmail_signature" ("gmail_signature "),
  //   ".gmail_quote", "#AppleMailSignature", "#CanarySig", "div[name=messageSignatureSection]"
  //   ("gmail_quote "), "blockquote[type=cite]" ("blockquote ").
  // With `show_only_quote` the result is the elements taken out, in that order (empty when none
  // was); otherwise the rest of the message. `has_quote` tells whether anything was taken out.
  // `allow_remote_content` is the render's: style url()s may then load remote images.
  // Text that is not UTF-8 is logged ("generating html " and the error) and comes back escaped,
  // without a quote.
  static VLMCleanedHtml clean_html(const std::string& html, bool conversation, bool show_only_quote,
                                   bool allow_remote_content);
  // The message's HTML without scripts (its head's other content goes too, in the sanitizer),
  // with the same failure handling.
  static std::string remove_scripts(const std::string& html, bool allow_remote_content);
};
