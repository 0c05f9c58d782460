// What the attachment downloads pass along: snapshots of attachments, made inside a store
// transaction, each as a std::shared_ptr<VLMAttachmentShadow> in a VLMValueList.
#pragma once

#include "Core/Operations/VLMValue.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

#include <memory>
#include <string>
#include <vector>

namespace vlm_attachment_list {

// The downloaded filter of a request: every attachment when forced, else the ones not
// downloaded yet.
inline int downloaded_filter(bool force) { return force ? 0 : 2; }

// The snapshots of the attachments, in order; an attachment whose snapshot cannot be made is
// logged at error level as `log_prefix`, its description, a blank and the error, and left out.
VLMValueList shadows_of(const std::vector<VLMAttachment>& attachments, const std::string& log_prefix);

// The snapshots held by a value (a VLMValueList of them); none for any other value.
std::optional<std::vector<std::shared_ptr<VLMAttachmentShadow>>> shadows_in(const VLMValue& value);

}  // namespace vlm_attachment_list
