#include "Core/Utilities/VLMCleanTag.h"
#include "Drafts/Body/VLMDraftHtmlUtility.h"
#include "Drafts/Body/VLMDraftRegex.h"
#include "Drafts/Body/VLMDraftSafeHtml.h"
#include "Platform/System/UserDefaults.h"

#include <string_view>

namespace {

struct DraftRepair {
  std::string_view find;
  std::string_view replace;
};

// Fixed heights and broken attribute forms, in the order they are applied.
constexpr DraftRepair height_and_attribute_repairs[] = {
    {"height=\"100%\"", ""},        {"height= \"100%\"", ""},       {"height =\"100%\"", ""},
    {"height:auto;", ""},           {"height:100%;", ""},           {"height: 100%;", ""},
    {"height:100%", ""},            {"height: 100%", ""},           {"target=\n", "target="},
    {"href=\n", "href="},           {"src=\n", "src="},             {"src=\"%20", "src=\""},
    {"href=\"3D&quot;", "href="},   {"href=\"3d&quot;", "href="},
};
// Applied after the doubled image-server address.
constexpr DraftRepair target_repairs[] = {{"target=\"_blank\"", ""}, {"target='_blank'", ""}, {"min-height", ""}};

std::string doubled_image_host(const nova::UserDefaults& defaults) {
  return defaults.string_for_key(VLMDraftHtmlUtility::image_host_key).value_or("");
}

// The document-level tags and the repairs of a source message's HTML, then the sanitizer: the
// repairs mend broken markup that the sanitizer would otherwise drop (an image source behind a
// stray "%20"), and the sanitizer judges what they make of it (a link the "3D&quot;" repair
// unquotes).
std::string repaired_source_html(std::string html, const nova::UserDefaults& defaults) {
  for (const char* tag : {"!DOCTYPE", "html", "/html", "head", "/head", "meta"}) html = clean_tag(html, tag);
  html = clean_tag_till_closure(html, "title");
  for (const DraftRepair& repair : height_and_attribute_repairs) vlm_draft_regex::replace_every(html, repair.find, repair.replace);
  if (const std::string host = doubled_image_host(defaults); !host.empty()) {
    const std::string doubled = "src=\"https://" + host + "https";
    for (int pass = 0; pass < 2; ++pass) vlm_draft_regex::replace_every(html, doubled, "src=\"https");
  }
  for (const DraftRepair& repair : target_repairs) vlm_draft_regex::replace_every(html, repair.find, repair.replace);
  return vlm_draft_safe_html::document(html);
}

}  // namespace

std::string VLMDraftHtmlUtility::clean_html(const std::optional<std::string>& text,
                                            const std::optional<std::string>& html, bool editor) {
  return clean_html(text, html, editor, nova::UserDefaults::standard());
}

std::string VLMDraftHtmlUtility::clean_html(const std::optional<std::string>& text,
                                            const std::optional<std::string>& html, bool editor,
                                            const nova::UserDefaults& defaults) {
  VLMComposerContentRender render;
  if (html && !html->empty()) {
    render = {quote_image_sources(*html), true};
  } else if (text && !text->empty()) {
    render = {vlm_draft_safe_html::text(*text), false};
  }
  if (render.is_html) render.content = repaired_source_html(std::move(render.content), defaults);
  if (editor) return render.content;
  return "<div class=\"nova_container_class\"><div class=\"nova_content_class\">" + render.content + "</div></div>";
}
