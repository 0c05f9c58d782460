// The text being written, as the editor's page holds it, from whatever HTML a draft or a
// signature holds. Earlier versions of the composer stored the whole editor page as the body of
// drafts and signatures: such a page stands for the content of its editor. Any other document
// stands for the content of its body, without its head.
#pragma once

#include "Platform/Html/HtmlDocument.h"

#include <optional>
#include <string>
#include <string_view>

namespace vlm_draft_editor_content {

// The content of the editor when the document is a whole editor page (a child of its body is
// the page's editable root: id "vlm_editor" and the class "vlm_editor"), as HTML text; none
// for any other document.
std::optional<std::string> of_page(nova::html::Document& document);
// The editor content of the HTML: the content of the editor of a whole editor page, else the
// content of the body. HTML that is not UTF-8 comes back as it is.
std::string of_html(std::string_view html);

}  // namespace vlm_draft_editor_content
