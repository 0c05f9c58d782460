// The store and file step of one attachment, in one transaction: the part body's data written
// to the attachment's file (VLMAttachmentUtility::write_attachment_to_disk), the attachment
// marked downloaded, its message's attachmentDownloadedCount counted again, and its thread's
// last_change_date set to now with its sort rows touched (so the lists see the change). The
// body is `part_body`, else the previous operation's result. Result: a new snapshot of the
// attachment.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Formats/Attachments/VLMGmailMessagePart.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

#include <memory>
#include <optional>

class VLMSingleAttachmentParseOperation : public VLMDataOperation<std::shared_ptr<VLMAttachmentShadow>> {
 public:
  std::optional<VLMGmailMessagePart::Body> part_body;
  std::shared_ptr<VLMAttachmentShadow> attach_shadow;

  // Throws data_error.missing_body_part, missing_attachment (no snapshot, or the attachment is
  // gone), then cannot_save_attachment_to_disk when the body has no data or the data cannot be
  // decoded or written.
  std::shared_ptr<VLMAttachmentShadow> transaction_body(nova::data::Transaction& transaction) override;
};
