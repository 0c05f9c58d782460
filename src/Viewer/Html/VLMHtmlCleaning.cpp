/*
 * Turns the HTML of a mail into HTML a page can show. The mail is parsed under the configured
 * nesting limit, script elements are taken out, quotes and signatures are split off if asked, and
 * the remaining tree is sanitized last, so that the sanitizer sees exactly what is returned. Mail
 * that cannot be parsed becomes escaped text instead of an error.
 */
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Html/HtmlText.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMLocalized.h"

#include <stdexcept>
#include <vector>

namespace {

struct QuoteSelector {
  const char* selector;
  // Ends in a space, as the error text is appended directly to it.
  const char* log_tag;
};

// Quotes and signatures, tried in this order; one element per selector is taken out.
constexpr QuoteSelector quote_selectors[] = {
    {".velmora_on", "velmora_on "},
    {".gmail_signature", "gmail_signature "},
    {".gmail_quote", "gmail_quote "},
    {"#AppleMailSignature", "gmail_quote "},
    {"#CanarySig", "gmail_quote "},
    {"div[name=messageSignatureSection]", "gmail_quote "},
    {"blockquote[type=cite]", "blockquote "},
};

nova::html::SanitizerPolicy policy(bool allow_remote_content) { return nova::html::SanitizerPolicy{allow_remote_content}; }

void remove_script_elements(nova::html::Document& page) {
  // The matches are collected before the first removal, so a nested script is still in the list
  // after its parent has gone.
  for (nova::html::Node* script : page.select("script")) {
    try {
      page.remove(*script);
    } catch (const std::invalid_argument&) {
      // inside a script removed before it: gone already
    }
  }
}

constexpr const char* too_deep_note =
    "This message nests its formatting too deeply to be shown as written; here is its text.";

// What a page shows of mail that cannot be parsed: its bytes escaped when they are not UTF-8;
// its text, with a note, when it nests deeper than the setting allows.
std::string unreadable(const nova::html::HtmlError& error, const std::string& html) {
  log_error(std::string("generating html ") + error.what());
  // Text can be drawn from markup that is merely too deep; for other parse errors the whole source
  // is shown escaped.
  if (error.kind() != nova::html::HtmlError::Kind::too_deep) return nova::html::escape_html(html);
  return "<p class=\"vlm_message_note\">" + nova::html::escape_html(vlm_viewer_localized(too_deep_note)) + "</p>" +
         VLMHtmlRenderUtility::text_as_html(nova::html::text_of_markup(html));
}

nova::html::Document parse_mail(const std::string& html) {
  return nova::html::Document::parse(html, VLMConfig::shared().html_max_nesting);
}

}  // namespace

VLMCleanedHtml VLMHtmlRenderUtility::clean_html(const std::string& html, bool conversation, bool show_only_quote,
                                               bool allow_remote_content) {
  // Optional, so that the page can be filled inside the try and used after it.
  std::optional<nova::html::Document> page;
  try {
    page.emplace(parse_mail(html));
  } catch (const nova::html::HtmlError& error) {
    return {unreadable(error, html), false};
  }
  remove_script_elements(*page);
  page->remove_head();
  // A message outside a conversation keeps its quotes in place, and they are not looked for:
  // has_quote is false even if there are some.
  if (!conversation && !show_only_quote) return {nova::html::sanitize(*page, policy(allow_remote_content)), false};

  std::vector<nova::html::Node*> taken;
  for (const QuoteSelector& quote : quote_selectors) {
    nova::html::Node* found = nullptr;
    try {
      // Searches the page as the earlier selectors left it. A second match of the same selector
      // stays in the page.
      found = page->select_first(quote.selector);
    } catch (const nova::html::HtmlError& error) {
      log_error(std::string(quote.log_tag) + error.what());
      // A selector that fails costs only its own quote; the others are still tried.
      continue;
    }
    if (!found) continue;
    page->remove(*found);
    taken.push_back(found);
  }
  const bool has_quote = !taken.empty();
  if (!show_only_quote) return {nova::html::sanitize(*page, policy(allow_remote_content)), has_quote};

  nova::html::Document quotes = nova::html::Document::empty();
  // Quotes follow the order of the selector table, not their order in the mail. The nodes come
  // from `page`, which must live until here. With no quotes the result is an empty document.
  for (const nova::html::Node* element : taken) quotes.append_child(quotes.root(), *element);
  return {nova::html::sanitize(quotes, policy(allow_remote_content)), has_quote};
}

std::string VLMHtmlRenderUtility::remove_scripts(const std::string& html, bool allow_remote_content) {
  std::optional<nova::html::Document> page;
  try {
    page.emplace(parse_mail(html));
  } catch (const nova::html::HtmlError& error) {
    return unreadable(error, html);
  }
  // Unlike clean_html, this keeps the quotes and does not call remove_head.
  remove_script_elements(*page);
  return nova::html::sanitize(*page, policy(allow_remote_content));
}
