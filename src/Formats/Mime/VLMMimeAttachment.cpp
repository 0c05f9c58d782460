#include "Formats/Mime/VLMMimeAttachment.h"

#include "Store/Files/VLMPathUtility.h"

VLMMimeAttachment::VLMMimeAttachment(const VLMAttachment& attachment, std::optional<nova::mail::MimeFilePart> part)
    : builder_attach(std::move(part)),
      vlm_attach(attachment),
      content_id(attachment.contentId()),
      file_name(attachment.name()),
      file_path(VLMPathUtility::get_attachment_path(attachment).string()) {}
