// A value snapshot of an attachment with its file path and its message's shadow.
#pragma once

#include "Store/Shadows/VLMMessageShadow.h"

#include <cstdint>

class VLMAttachmentShadow {
 public:
  // The name given to an attachment that has none.
  static constexpr const char* unnamed = "Unknow";

  // Throws the attachment path's error, VLMError data_error::missing_message, the message
  // shadow's errors, then data_error::missing_attachmentid.
  static std::shared_ptr<VLMAttachmentShadow> make(const VLMAttachment& attachment);

  std::string zguid;
  std::string name;
  std::string path;
  std::int16_t is_image = 0;
  std::int16_t event_invite = 0;
  VLMShadowRef<VLMAttachment> attachment;
  std::string attachment_id;
  std::shared_ptr<VLMMessageShadow> message;
  std::int16_t downloaded = 0;
  std::int16_t external = 0;
  // The downloaded body of the Gmail message part, filled by the attachment download.
  std::optional<std::string> part_body;
};
