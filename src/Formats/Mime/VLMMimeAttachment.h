// An attachment record paired with the message part made from its file (none when the pair only
// serves to link the HTML body), with the record's content id, name and file path.
#pragma once

#include "Platform/Mail/MimeFilePart.h"
#include "Store/Entities/VLMEntities.h"

#include <optional>
#include <string>

class VLMMimeAttachment {
 public:
  // Throws the errors of VLMPathUtility::get_attachment_path (data_error.missing_message for a
  // record without message, data_error.missing_signature for a signature picture without
  // signature). Call it inside the transaction that holds the record.
  explicit VLMMimeAttachment(const VLMAttachment& attachment,
                             std::optional<nova::mail::MimeFilePart> part = std::nullopt);

  std::optional<nova::mail::MimeFilePart> builder_attach;
  VLMAttachment vlm_attach;
  std::optional<std::string> content_id;  // the record's contentId
  std::optional<std::string> file_name;   // the record's name
  std::optional<std::string> file_path;   // VLMPathUtility::get_attachment_path of the record
};
