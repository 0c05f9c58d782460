// The img elements of an HTML body that name a picture's file, pointed at its inline part.
#include "Core/Logging/VLMLog.h"
#include "Formats/Mime/VLMMimeUtility.h"
#include "Formats/Text/VLMMailText.h"

namespace {

bool has_text(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

nova::html::Node* VLMMimeUtility::find_img_element(const std::vector<nova::html::Node*>& elements,
                                                   std::string_view prefix, std::string_view first_name,
                                                   std::string_view second_name) {
  for (nova::html::Node* element : elements) {
    const std::optional<std::string> src = element->attribute("src");
    if (!src) continue;
    std::string_view name = *src;
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
    if (name == first_name || name == second_name) return element;
  }
  return nullptr;
}

std::string VLMMimeUtility::link_attachments_to_html(nova::html::Document& document,
                                                     const std::vector<VLMMimeAttachment>& attachments) {
  const std::vector<nova::html::Node*> images = document.select("img");
  for (const VLMMimeAttachment& attachment : attachments) {
    // An empty text counts as none: "cid:" alone, or a src that is empty, links nothing.
    if (!has_text(attachment.content_id)) {
      log_warn("link_attachments_to_html missing contentID");
      continue;
    }
    if (!has_text(attachment.file_name)) {
      log_warn("link_attachments_to_html missing file_name");
      continue;
    }
    if (!has_text(attachment.file_path)) {
      log_warn("link_attachments_to_html missing file_path");
      continue;
    }
    if (nova::html::Node* image = find_img_element(images, asset_prefix, *attachment.file_name, *attachment.file_path))
      image->set_attribute("src", "cid:" + *attachment.content_id);
  }
  return document.serialize();
}

bool VLMMimeUtility::find_attachment(nova::html::Document& document, std::string_view path) {
  const std::string name = vlm_last_path_component(path);
  return find_img_element(document.select("img"), asset_prefix, name, path) != nullptr;
}
