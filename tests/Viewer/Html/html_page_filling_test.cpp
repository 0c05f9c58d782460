// Pages are filled from the templates of the program in one pass: text from a message that holds
// our own tokens shows as written.
#include "Platform/Html/HtmlDocument.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMPageSecurity.h"

#include "support/TextCount.h"

#include <gtest/gtest.h>

#include <string>

using nova::html::TemplateValues;

namespace {

using nova::test::count_of;

TEST(HtmlPageFilling, TokensInASubjectAndABodyStayLiteral) {
  VLMHtmlManager manager;
  const std::string subject = "#SNIPPETX# icons8-star.svg";
  const std::string body = "<p>We had #COUNT_MESSAGES# replies and #TABLE_CONTENTX_END#</p>";

  TemplateValues block;
  for (const char* label : {"#FROM_LABEL#", "#TO_LABEL#", "#CC_LABEL#", "#BCC_LABEL#", "#DATE_LABEL#", "#SUBJECT_LABEL#",
                            "#SAVE_ALL_ATTACHMENTS#", "#REPLY_LABEL#", "#REPLY_ALL_LABEL#", "#FORWARD_LABEL#"})
    block.set(label, "label");
  block.set("#MESSAGE_VISIBILEX#", "true")
      .set("#MESSAGE_SELECTEDX#", "true")
      .set("#MESSAGE_HIDE_IMAGESX#", "true")
      .set("#FROMX#", "Ann")
      .set("#FROMX_HEADER#", "Ann &lt;ann@example.org&gt;")
      .set("#TOX#", "")
      .set("#TOX_HEADER#", "")
      .set("#CCX#", "")
      .set("#CCX_HEADER#", "")
      .set("#CCX_HEADER_STYLE#", "display:none;")
      .set("#TITLEX#", nova::html::escape_html(subject))
      .set("#DATEX#", "today")
      .set("#DATEX_HEADER#", "today")
      .set("#SNIPPETX#", "the snippet")
      .set("#MESSAGEGUID#", "m-1")
      .set("icons8-star.svg", "icons8-star-selected.svg")  // starred
      .set("#STARRED_OPACITY#", "opacity: 1")
      .set("#ATTACHMENTSCOUNTX#", "0")
      .set("#CAN_TOGGLE#", "0")
      .set("#MESSAGE_CONTENTX#", manager.inline_message_styles() + VLMHtmlRenderUtility::remove_scripts(body, false));
  const std::string message = block.fill(manager.load_template(html_template_type::BodyTemplateMessage, false));

  TemplateValues table;
  table.set("#TITLEX#", nova::html::escape_html(subject))
      .set("#LABELSX#", "")
      .set("#TABLE_CONTENTX_START#", "")
      .set("#BUTTON_EXPAND_THREAD_SHOW#", "0")
      .set("#EXPAND_N_MESSAGES#", "")
      .set("#COUNT_MESSAGES#", "1")
      .set("#TABLE_CONTENTX_END#", message)
      .set(std::string(VLMPageSecurity::remote_images_token), std::string(VLMPageSecurity::remote_image_sources(false)));
  const std::string page = table.fill(manager.load_template(html_template_type::BodyTemplateTable, false));

  // The subject stands as written in the page's title, the thread's heading and the header table.
  EXPECT_EQ(count_of(page, subject), 3u);
  EXPECT_EQ(count_of(page, "the snippet"), 1u) << "the snippet is only where the template asks for it";
  // The star of the template itself is the selected one; the subject's file name is text.
  nova::html::Document document = nova::html::Document::parse(page);
  const nova::html::Node* star = document.select_first("button.vlm_star");
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->children().front()->attribute("src"), "../Assets/icons8-star-selected.svg");
  // The body's tokens are text of the message.
  EXPECT_EQ(count_of(page, "#COUNT_MESSAGES#"), 1u);
  EXPECT_EQ(count_of(page, "#TABLE_CONTENTX_END#"), 1u);
  EXPECT_NE(document.text().find("We had #COUNT_MESSAGES# replies and #TABLE_CONTENTX_END#"), std::string::npos);
  EXPECT_NE(page.find("data-vlm-count=\"1\""), std::string::npos);
  EXPECT_EQ(page.find(std::string(VLMPageSecurity::remote_images_token)), std::string::npos);
}

}  // namespace
