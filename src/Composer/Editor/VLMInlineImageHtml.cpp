/*
 * Percent-encodes the copy's file name first, then escapes that text for the attribute: `my
 * pic.png` becomes `my%20pic.png`.
 */
#include "Composer/Editor/VLMInlineImageHtml.h"

#include "Platform/Html/HtmlEscape.h"
#include "Platform/Net/UrlEncoding.h"

std::string vlm_inline_image_html(const std::filesystem::path& copy) {
  const std::string name = nova::net::percent_encode(copy.filename().string());
  return "<img class=\"vlm_inline_image\" src=\"" + nova::html::escape_html(name) + "\">";
}
