// The Gmail draft resource as the drafts calls answer it, the drafts list answer, and the calls
// themselves (users.drafts.create, update, get, list, delete for "me"). Identifiers go into the
// path percent-encoded, so no identifier can change which call is made.
#pragma once

#include "Formats/Mime/VLMGmailRawMessage.h"
#include "Platform/Google/GoogleTypes.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// users.drafts resource: its id and the message it holds (absent when the answer had none).
struct VLMGmailDraft {
  std::string id;
  std::optional<VLMGmailMessage> message;
};

// users.drafts.list
struct VLMGmailDraftList {
  std::vector<VLMGmailDraft> drafts;
  std::optional<std::string> next_page_token;
};

// Log forms: the id only, never the message.
std::string vlm_text(const VLMGmailDraft& draft);
std::string vlm_text(const VLMGmailDraftList& list);

namespace vlm_gmail_drafts {

// The readers of the answers. Text that is not a JSON object fails with a VLMError of the
// "json" domain; fields of another type read as absent.
VLMGmailDraft draft_from_json(std::string_view text);
VLMGmailDraftList draft_list_from_json(std::string_view text);

// drafts.create with the message; drafts.update of the draft with it (the body names the id too).
nova::google::Query create(const VLMGmailRawMessage& message);
nova::google::Query update(const std::string& draft_id, const VLMGmailRawMessage& message);
// drafts.get (format full) and drafts.delete of the draft.
nova::google::Query get(const std::string& draft_id);
nova::google::Query remove(const std::string& draft_id);
// drafts.list of the drafts whose Message-ID header is `rfc_message_id` (without angle brackets).
nova::google::Query find(const std::string& rfc_message_id);

}  // namespace vlm_gmail_drafts
