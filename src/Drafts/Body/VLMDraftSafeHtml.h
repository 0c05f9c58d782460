// Mail HTML and text made safe to stand in a draft's body, which the composer's editor page shows
// and the sent message carries: HTML through the allow-list sanitizer (Platform/Html), text
// escaped with its line ends as <br>. A whole editor page (what earlier versions of the
// composer stored as the body of drafts and signatures) is taken for the content of its editor
// (VLMDraftEditorContent.h).
#pragma once

#include <string>
#include <string_view>

namespace vlm_draft_safe_html {

// The sanitised content of the HTML's body. Text that is not UTF-8 is escaped whole instead;
// HTML that nests deeper than the html_max_nesting setting (VLMConfig), which would hold the
// parser for minutes, or that the parser cannot build, gives its text (as text() writes it).
std::string fragment(std::string_view html);
// The same, between a body tag that keeps the allowed attributes of the document's body (each
// written ' name="value"', the value escaped); no body tag when none of them is left.
std::string document(std::string_view html);
// The text escaped for a page, each line end (CR LF, LF or CR) written "<br>".
std::string text(std::string_view text);

}  // namespace vlm_draft_safe_html
