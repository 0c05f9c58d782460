/*
 * Turns a row look into the two strings a screen reader speaks, dropping whatever the row lacks so
 * that no stray separators are heard.
 */
#include "List/MessageList/VLMMessageRowAnnouncement.h"

#include "Core/Dates/VLMDateUtility.h"
#include "Core/Utilities/VLMLocalized.h"

#include <vector>

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    // Skipping empty parts keeps separators between real texts only: "Ann" and "" give "Ann", not
    // "Ann, ".
    if (part.empty()) continue;
    if (!text.empty()) text += ", ";
    text += part;
  }
  return text;
}

}  // namespace

VLMMessageRowAnnouncement VLMMessageRowAnnouncement::of(const VLMMessageRowLook& look, VLMMessageRowLook::Date now) {
  VLMMessageRowAnnouncement announcement;
  announcement.label = joined({look.sender_text, look.subject.value_or("")});
  announcement.description = joined({look.date ? VLMDateUtility::list_date_string(*look.date, now) : "",
                                     look.unread > 0 ? vlm_localized("Unread") : "",
                                     look.starred > 0 ? vlm_localized("Starred") : ""});
  return announcement;
}
