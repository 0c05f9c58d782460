// The header of a message block (and of the thread and print tables) and its address chips.
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMLocalized.h"
#include "Viewer/Html/VLMMessageDates.h"

#include <string_view>

using nova::html::escape_html;
using nova::html::TemplateValues;

namespace {

// The view points into `text`, so it must not outlive it. For "  Ann " first is 2 and the last
// non-blank is 4, giving 3 characters; text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The name, else the mail, else a localized "Unknown". The result is not escaped; address_chips
// does that. Blanks are trimmed only for the test, so a name with outer spaces is returned as it
// is.
std::string short_text(const VLMAddress& address) {
  const std::string name = address.fullName().value_or("");
  if (!trimmed(name).empty()) return name;
  const std::string mail = address.mail().value_or("");
  if (!mail.empty()) return mail;
  return vlm_viewer_localized("Unknown");
}

// Name and mail as "Ann <mail>", already escaped, so callers must not escape it again: a second
// pass would turn "&lt;" into "&amp;lt;".
std::string full_text(const VLMAddress& address) {
  std::string text = address.fullName().value_or("");
  if (const auto mail = address.mail()) text += " <" + *mail + ">";
  // Trimming removes the space left in front of "<" when there is no name. The view is copied into
  // a string before the escaped temporary ends.
  return std::string(trimmed(escape_html(text)));
}

std::string chips_or_empty(const std::vector<VLMAddress>& addresses, const std::string& chip_template, bool short_form) {
  return addresses.empty() ? std::string() : VLMHtmlRenderUtility::address_chips(addresses, chip_template, short_form);
}

// Gives an empty text without a date; otherwise the stored time is cast to the system clock's
// precision, which the formatters take.
std::string optional_date(const std::optional<nova::data::Date>& date, std::string (*format)(vlm_message_dates::Date)) {
  if (!date) return {};
  return format(std::chrono::time_point_cast<std::chrono::system_clock::duration>(*date));
}

}  // namespace

std::string VLMHtmlRenderUtility::address_chips(const std::vector<VLMAddress>& addresses,
                                                const std::string& template_text, bool short_form) {
  std::string chips;
  for (const VLMAddress& address : addresses) {
    // Fresh values for each address, so nothing carries over from one chip to the next. Chips are
    // joined without a separator; any spacing has to come from the template.
    TemplateValues chip;
    // Only the short form is escaped here, as full_text returns escaped text.
    chip.set("#ADDRESSGUID#", escape_html(address.zguid()))
        .set("#ADDRESS#", short_form ? escape_html(short_text(address)) : full_text(address));
    chips += chip.fill(template_text);
  }
  return chips;
}

// Adds the header's tokens to `values` without filling a template, so message_block can put its
// own tokens in the same set and fill once. Throws for a null message before anything is set.
void VLMHtmlRenderUtility::header_values(const VLMMessage& message, bool table_header, bool can_toggle,
                                         TemplateValues& values) {
  if (!message) throw VLMError(data_error::missing_message);
  VLMHtmlManager& manager = VLMHtmlManager::shared();
  const std::string short_chip = manager.load_template(html_template_type::BodyTemplateMessageAddress, false);
  const std::string header_chip = manager.load_template(html_template_type::BodyTemplateMessageHeaderAddress, false);

  static constexpr std::pair<const char*, const char*> labels[] = {
      {"#FROM_LABEL#", "From"},       {"#TO_LABEL#", "To"},
      {"#CC_LABEL#", "Cc"},           {"#BCC_LABEL#", "Bcc"},
      {"#DATE_LABEL#", "Date"},       {"#SUBJECT_LABEL#", "Subject"},
      {"#SAVE_ALL_ATTACHMENTS#", "Save All Attachments"},
      {"#REPLY_LABEL#", "Reply"},     {"#REPLY_ALL_LABEL#", "Reply All"},
      {"#FORWARD_LABEL#", "Forward"},
  };
  // Escaped after translation, so that a "&" or "<" in a translated label cannot break the markup.
  for (const auto& [token, english] : labels) values.set(token, escape_html(vlm_viewer_localized(english)));

  std::vector<VLMAddress> from;
  // A sender becomes a list of one, so From goes through the same chip code as To and Cc; without
  // a sender the list is empty and both From tokens become empty text.
  if (VLMAddress sender = message.from()) from.push_back(sender);
  const std::vector<VLMAddress> to = message.to();
  const std::vector<VLMAddress> cc = message.cc();
  // The chips are set as they are: they are markup whose parts address_chips has already escaped.
  // Subject and snippet are raw text and are escaped here.
  values.set("#FROMX#", chips_or_empty(from, short_chip, true))
      .set("#FROMX_HEADER#", chips_or_empty(from, header_chip, false))
      .set("#TOX#", chips_or_empty(to, short_chip, true))
      .set("#TOX_HEADER#", chips_or_empty(to, header_chip, false))
      .set("#CCX#", chips_or_empty(cc, short_chip, true))
      // The expanded header shows the Cc addresses in their short form.
      .set("#CCX_HEADER#", chips_or_empty(cc, header_chip, true))
      .set("#CCX_HEADER_STYLE#", cc.empty() ? "display:none;" : "")
      .set("#TITLEX#", escape_html(message.subject().value_or("")))
      .set("#DATEX#", optional_date(message.date(), vlm_message_dates::message_date))
      .set("#DATEX_HEADER#", optional_date(message.date(), vlm_message_dates::header_date))
      .set("#SNIPPETX#", escape_html(message.snippet().value_or("")));
  // Table headers stop here, so the id, star, attachment count and toggle tokens are not set for
  // them.
  if (table_header) return;

  const bool starred = message.starred() == 1;
  values.set("#MESSAGEGUID#", escape_html(message.zguid()));
  // The token is the image's file name itself: filling swaps the plain star for the selected one
  // wherever the template names it. Unstarred messages leave the name alone.
  if (starred) values.set("icons8-star.svg", "icons8-star-selected.svg");
  values.set("#STARRED_OPACITY#", starred ? "opacity: 1" : "opacity: 0.2")
      .set("#ATTACHMENTSCOUNTX#", std::to_string(message.attachments_count()))
      .set("#CAN_TOGGLE#", can_toggle ? "1" : "0");
}

// For a header on its own; message_block calls header_values directly instead.
std::string VLMHtmlRenderUtility::render_header(const VLMMessage& message, const std::string& template_text,
                                                bool table_header, bool can_toggle) {
  TemplateValues values;
  header_values(message, table_header, can_toggle, values);
  return values.fill(template_text);
}
