/*
 * Builds the line that introduces a quoted message from the source message's sender and date.
 * attribution gathers the parts, attribution_text turns the date into escaped text through one of
 * two cached formatters, and mailto_address prepares the link. A source without a date is given
 * the current time, and a date that cannot be formatted is logged and left blank.
 */
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Drafts/Body/VLMDraftHtmlUtility.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Platform/Html/HtmlEscape.h"

#include <glib.h>

#include <chrono>
#include <exception>
#include <memory>

namespace {

// Creates the formatter on first use. When with_styles throws, made stays empty and the next call
// tries again.
VLMDateFormatter& attribution_formatter(std::unique_ptr<VLMDateFormatter>& made, VLMDateFormatter::Style date_style,
                                        VLMDateFormatter::Style time_style) {
  if (!made) made = VLMDateFormatter::with_styles(date_style, time_style);
  return *made;
}

// Takes the getter rather than the formatter, so that a failure to create the formatter is caught
// here too.
std::string attribution_text(VLMDateFormatter& (*formatter)(), VLMDateFormatter::Date when) {
  try {
    return nova::html::escape_html(formatter().string_from_date(when));
  } catch (const std::exception& error) {
    log_error(std::string("attribution date ") + error.what());
    return {};
  }
}

// The time of the bag's transaction (the store's clock).
VLMDateFormatter::Date attribution_now(const VLMComposerContentBag& bag) {
  if (bag.sender) return bag.sender.object().transaction().now();
  if (bag.reply_message) return bag.reply_message.object().transaction().now();
  return std::chrono::system_clock::now();
}

// The address for a mailto link: percent-encoded but for the characters of plain addresses.
std::string mailto_address(const std::string& mail) {
  gchar* escaped = g_uri_escape_string(mail.c_str(), "@+", FALSE);
  std::string address = escaped ? escaped : "";
  g_free(escaped);
  return address;
}

}  // namespace

VLMDateFormatter& VLMDraftHtmlUtility::attribution_date_formatter() {
  // Each thread has its own formatter, so no lock is needed here; the time formatter is held
  // separately.
  thread_local std::unique_ptr<VLMDateFormatter> made;
  return attribution_formatter(made, VLMDateFormatter::Style::long_style, VLMDateFormatter::Style::none);
}

VLMDateFormatter& VLMDraftHtmlUtility::attribution_time_formatter() {
  thread_local std::unique_ptr<VLMDateFormatter> made;
  return attribution_formatter(made, VLMDateFormatter::Style::none, VLMDateFormatter::Style::medium);
}

std::string VLMDraftHtmlUtility::attribution(const VLMComposerContentBag& bag) {
  const VLMAddress from = bag.reply_message ? bag.reply_message.from() : VLMAddress();
  // Names and addresses come from the mail: text in the page, never markup.
  const std::string name = VLMAddressUtility::display_name(from, true);
  const std::string mail = from ? from.mail().value_or("") : std::string();
  const std::optional<nova::data::Date> dated = bag.reply_message ? bag.reply_message.date() : std::nullopt;
  const VLMDateFormatter::Date when = dated ? VLMDateFormatter::Date(*dated) : attribution_now(bag);
  // The address is prepared differently for its two places: percent-encoded and then HTML-escaped
  // in the link, only HTML-escaped in the visible text.
  return "<br/><p class=\"nova_reply_on_div\">" + vlm_localized("On") + " " +
         attribution_text(&VLMDraftHtmlUtility::attribution_date_formatter, when) + " at " +
         attribution_text(&VLMDraftHtmlUtility::attribution_time_formatter, when) + ", " + name +
         "(<a href=\"mailto:" + nova::html::escape_html(mailto_address(mail)) + "\">" + nova::html::escape_html(mail) +
         "</a>) " + vlm_localized("wrote");
}
