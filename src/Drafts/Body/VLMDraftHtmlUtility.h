// The HTML body of a new draft, by the draft's type: an empty body with the signature block for a
// new message, the quoted source message under an attribution line (the signature above it) for a
// reply, reply-all or forward, the cleaned HTML of a re-opened draft, or the caller's HTML. The
// result becomes the draft's html; the composer then wraps it into its editor page.
//
// HTML and text from outside are made safe on the way (VLMDraftSafeHtml.h): the source message's
// HTML and text, a re-opened draft's, the caller's HTML, the signature, and the name and address
// of the attribution. Rendering does not fail: a regular expression that cannot be built is
// logged and its step skipped. Call inside the transaction of the bag's entities.
#pragma once

#include "Core/Dates/VLMDateFormatter.h"
#include "Drafts/Body/VLMComposerContentBag.h"

#include <optional>
#include <string>

namespace nova {
class UserDefaults;
}

class VLMDraftHtmlUtility {
 public:
  VLMDraftHtmlUtility() = delete;

  // The user-defaults key of the image server whose address some mails carry doubled (its host,
  // then a second scheme: 'src="https://host' + "https"). Empty or absent: no repair.
  static constexpr const char* image_host_key = "draft_doubled_image_host";

  // The draft body for the bag's type.
  static std::string join_lines_html(const VLMComposerContentBag& bag);
  // The signature block, the attribution line and the quoted source message.
  static std::string quote_reply_html(const VLMComposerContentBag& bag);
  // The content of a source message: its HTML when it has some (inline-image sources quoted,
  // document tags removed, fixed heights, link targets and broken attribute forms repaired, then
  // sanitised, its body tag kept with the allowed attributes), else its text (escaped, line ends
  // as <br>), else nothing; with `editor` false, wrapped in the two container divs.
  static std::string clean_html(const std::optional<std::string>& text, const std::optional<std::string>& html,
                                bool editor);
  // The same with the image-server setting read from `defaults` (the standard store above).
  static std::string clean_html(const std::optional<std::string>& text, const std::optional<std::string>& html,
                                bool editor, const nova::UserDefaults& defaults);
  // Every unquoted cid source of an img put between double quotes.
  static std::string quote_image_sources(const std::string& html);
  // The attribution paragraph of a quote (left open): "On <date> at <time>, <name>(<mailto>) wrote".
  static std::string attribution(const VLMComposerContentBag& bag);

  // Long date and no time; no date and medium time: in the user's locale and time zone, each made
  // once per thread, on first use there.
  static VLMDateFormatter& attribution_date_formatter();
  static VLMDateFormatter& attribution_time_formatter();
};
