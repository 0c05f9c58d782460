// A message's content (body and attachment tiles), its block in a thread page, and plain text
// as HTML.
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Html/HtmlEscape.h"
#include "Platform/Html/HtmlTemplate.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Shadows/VLMAttachmentShadow.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"
#include "Viewer/Html/VLMLocalized.h"

#include <filesystem>
#include <system_error>

using nova::html::escape_html;
using nova::html::TemplateValues;

namespace {

// True from two messages on; a message without a thread, or alone in it, is not in a conversation,
// so clean_html leaves its quotes in place unless only the quote is wanted.
bool in_conversation(const VLMMessage& message) {
  VLMThread thread = message.thread();
  return thread && thread.messages_count() >= 2;
}

// The tile of one listed attachment; throws when its path cannot be built.
std::string attachment_tile(const VLMAttachment& attachment, const std::string& folder) {
  const std::string zguid = attachment.zguid();
  const std::string name = attachment.name().value_or(vlm_viewer_localized(VLMAttachmentShadow::unnamed));
  const std::filesystem::path stored = VLMPathUtility::get_attachment_path(attachment);
  std::error_code ec;
  // Both must hold: a file on disk whose download flag is 0 still shows the spinner.
  const bool on_disk = std::filesystem::exists(stored, ec) && attachment.downloaded() != 0;
  const std::string file_name = attachment.name().value_or(VLMAttachmentShadow::unnamed);
  const std::string source = on_disk ? VLMHtmlRenderUtility::image_source(VLMHtmlRenderUtility::page_copy_path(zguid, file_name))
                                     : VLMHtmlRenderUtility::spinner_source;

  if (attachment.is_image() >= 1 || attachment.is_pdf() >= 1) {
    try {
      std::shared_ptr<VLMAttachmentShadow> shadow = VLMAttachmentShadow::make(attachment);
      // A failed copy is only logged; the tile is returned anyway, with the source chosen above.
      VLMHtmlRenderUtility::copy_image_attach(*shadow, folder);
    } catch (const VLMError& error) {
      log_error("html_for_message_attachments " + error.text());
    }
    return VLMHtmlRenderUtility::image_attachment_tile(zguid, name, source);
  }
  TemplateValues tile;
  // Other kinds of file get a named link, and their tile does not depend on whether they are on
  // disk.
  tile.set("#ATTACHMENT_NAME#", escape_html(name))
      .set("#SNIPX#", VLMHtmlRenderUtility::attachment_link(zguid))
      .set("#ATTACHMENTGUID#", VLMHtmlRenderUtility::page_id(zguid));
  return tile.fill(VLMHtmlManager::shared().load_template(html_template_type::BodyTemplateMessageAttachment, false));
}

}  // namespace

// Builds the body from the HTML, or from the plain text when the HTML is missing or empty, then
// adds the attachments. `show_only_quote` counts only together with `clean`; without `clean`,
// has_quote is not set here.
VLMHtmlRenderResult VLMHtmlRenderUtility::message_content(const VLMMessage& message, const std::string& folder,
                                                          bool show_only_quote, bool clean, bool allow_remote_content) {
  VLMHtmlRenderResult result;
  const std::string html = message.html().value_or("");
  const bool from_html = !html.empty();
  if (from_html) {
    if (clean) {
      VLMCleanedHtml cleaned = clean_html(html, in_conversation(message), show_only_quote, allow_remote_content);
      result.html = std::move(cleaned.html);
      result.has_quote = cleaned.has_quote;
    } else {
      result.html = remove_scripts(html, allow_remote_content);
    }
  } else {
    result.html = plain_text_to_html(message.text().value_or(""));
  }

  const std::vector<VLMAttachment> attachments = message.attachments();
  if (attachments.empty()) return result;
  // Plain text has no markup that could refer to inline parts, so they are linked for HTML alone.
  if (from_html) {
    std::vector<VLMAttachment> inline_parts;
    for (const VLMAttachment& attachment : attachments)
      if (attachment.external() == 0) inline_parts.push_back(attachment);
    result.html = link_internal_attachments(result.html, folder, inline_parts, true, true,
                                            vlm_attachment_layout::page_folders);
  }
  for (const VLMAttachment& attachment : attachments) {
    // Attachments with external 0 were handled as inline parts, those with 1 get a tile, and other
    // values get neither. Without an id there is no tile, since its link and page id are built
    // from it.
    if (attachment.external() != 1 || attachment.zguid().empty()) continue;
    result.html += attachment_tile(attachment, folder);
  }
  return result;
}

// Fills the message template once, from three groups of values: the block's own flags, the
// header's tokens and the content.
std::string VLMHtmlRenderUtility::message_block(const VLMMessage& message, const std::string& folder, bool visible,
                                                bool can_toggle, bool selected, std::int64_t load_remote_images) {
  VLMHtmlManager& manager = VLMHtmlManager::shared();
  const std::string block = manager.load_template(html_template_type::BodyTemplateMessage, false);
  TemplateValues values;
  values.set("#MESSAGE_VISIBILEX#", visible ? "true" : "false")
      .set("#MESSAGE_SELECTEDX#", selected ? "true" : "false")
      .set("#MESSAGE_HIDE_IMAGESX#", load_remote_images == 1 ? "false" : "true");
  header_values(message, false, can_toggle, values);
  // `clean` is false, so quotes stay in the block and has_quote is not used.
  const VLMHtmlRenderResult content = message_content(message, folder, false, false, load_remote_images == 1);
  // The styles go in front of the content as markup. Neither is escaped here, as message_content
  // has already sanitized or escaped the mail's own text.
  values.set("#MESSAGE_CONTENTX#", manager.inline_message_styles() + content.html);
  return values.fill(block);
}

std::string VLMHtmlRenderUtility::text_as_html(const std::string& text) {
  std::string body;
  // Escaping comes first; done after the loop it would turn the added "<br>" tags into visible
  // text.
  const std::string escaped = escape_html(text);
  // Only a size hint: each "\n" grows by 3 characters, so 64 covers 21 of them, and the string
  // still grows when there are more.
  body.reserve(escaped.size() + 64);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\r') {
      // Skips the "\n" of a "\r\n" pair so that it gives one break: "a\r\nb\n" becomes
      // "a<br>b<br>", and a lone "\r" also counts as a line end.
      if (i + 1 < escaped.size() && escaped[i + 1] == '\n') ++i;
      body += "<br>";
    } else if (c == '\n') {
      body += "<br>";
    } else {
      body += c;
    }
  }
  return body;
}

// Wraps the escaped text in a full document. Runs of spaces are kept as they are in the source,
// with no markup added for them.
std::string VLMHtmlRenderUtility::plain_text_to_html(const std::string& text) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>" + text_as_html(text) +
         "</body></html>\n";
}
