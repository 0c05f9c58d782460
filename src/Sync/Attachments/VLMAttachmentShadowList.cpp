/*
 * Converts between store attachments and the snapshot lists that the download steps hand to each
 * other. Making a list tolerates failures one by one, while reading one back accepts it whole or
 * not at all.
 */
#include "Sync/Attachments/VLMAttachmentShadowList.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMDataOperation.h"

namespace vlm_attachment_list {

VLMValueList shadows_of(const std::vector<VLMAttachment>& attachments, const std::string& log_prefix) {
  VLMValueList shadows;
  for (const VLMAttachment& attachment : attachments) {
    // The try sits inside the loop, so five attachments with one failure give four snapshots.
    try {
      shadows.emplace_back(VLMAttachmentShadow::make(attachment));
    } catch (...) {
      const std::string name = attachment.name().value_or(attachment.zguid());
      log_error(log_prefix + "attachment " + name + " " + vlm_transaction_error(std::current_exception()).text());
    }
  }
  return shadows;
}

std::optional<std::vector<std::shared_ptr<VLMAttachmentShadow>>> shadows_in(const VLMValue& value) {
  const VLMValueList* list = value.list();
  if (!list) return std::nullopt;
  std::vector<std::shared_ptr<VLMAttachmentShadow>> shadows;
  for (const VLMValue& element : *list) {
    const auto* shadow = element.get<std::shared_ptr<VLMAttachmentShadow>>();
    // One foreign element rejects the whole list; an empty list yields an empty vector, not
    // nullopt.
    if (!shadow) return std::nullopt;
    shadows.push_back(*shadow);
  }
  return shadows;
}

}  // namespace vlm_attachment_list
