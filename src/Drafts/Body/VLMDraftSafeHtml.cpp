#include "Drafts/Body/VLMDraftSafeHtml.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Body/VLMDraftEditorContent.h"
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlError.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlSanitizer.h"
#include "Platform/Html/HtmlText.h"

#include <optional>

namespace {

const nova::html::SanitizerPolicy draft_policy{};

// The HTML parsed with the viewer's nesting bound (a reply quotes the mail it answers); nothing
// when it cannot be, with `too_deep` set when it nests deeper than the bound.
std::optional<nova::html::Document> parse_draft_html(std::string_view html, bool& too_deep) {
  const std::size_t bound = VLMConfig::shared().html_max_nesting;
  too_deep = false;
  try {
    nova::html::Document page = nova::html::Document::parse(html, bound);
    // A whole editor page, as earlier versions stored drafts and signatures, stands for the
    // content of its editor: the page around it would come back as wrappers of the text.
    if (std::optional<std::string> content = vlm_draft_editor_content::of_page(page))
      return nova::html::Document::parse(*content, bound);
    return page;
  } catch (const nova::html::HtmlError& error) {
    log_error(std::string("draft html ") + error.what());
    too_deep = error.kind() == nova::html::HtmlError::Kind::too_deep;
    return std::nullopt;
  }
}

// What stands for HTML that cannot be parsed: its text where it nests too deep, as the viewer
// shows it; else (it is not UTF-8) the bytes escaped.
std::string unparsed(std::string_view html, bool too_deep) {
  return too_deep ? vlm_draft_safe_html::text(nova::html::text_of_markup(html)) : nova::html::escape_html(html);
}

// The body's attributes that the sanitizer keeps on an element of the page, as attribute text.
std::string safe_body_attributes(const nova::html::Node* body) {
  if (!body || body->attributes().empty()) return {};
  nova::html::Document probe = nova::html::Document::parse("<div></div>");
  nova::html::Node* holder = probe.select_first("div");
  for (const nova::html::Attribute& attribute : body->attributes()) holder->set_attribute(attribute.name, attribute.value);
  nova::html::Document kept = nova::html::Document::parse(nova::html::sanitize(probe, draft_policy));
  const nova::html::Node* element = kept.select_first("div");
  std::string text;
  if (!element) return text;
  for (const nova::html::Attribute& attribute : element->attributes())
    text += " " + attribute.name + "=\"" + nova::html::escape_html(attribute.value) + "\"";
  return text;
}

}  // namespace

namespace vlm_draft_safe_html {

std::string fragment(std::string_view html) {
  bool too_deep = false;
  std::optional<nova::html::Document> page = parse_draft_html(html, too_deep);
  return page ? nova::html::sanitize(*page, draft_policy) : unparsed(html, too_deep);
}

std::string document(std::string_view html) {
  bool too_deep = false;
  std::optional<nova::html::Document> page = parse_draft_html(html, too_deep);
  if (!page) return unparsed(html, too_deep);
  const std::string attributes = safe_body_attributes(page->body());
  const std::string content = nova::html::sanitize(*page, draft_policy);
  return attributes.empty() ? content : "<body" + attributes + ">" + content + "</body>";
}

std::string text(std::string_view text) {
  const std::string escaped = nova::html::escape_html(text);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\r') {
      if (i + 1 < escaped.size() && escaped[i + 1] == '\n') ++i;
      out += "<br>";
    } else if (c == '\n') {
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vlm_draft_safe_html
