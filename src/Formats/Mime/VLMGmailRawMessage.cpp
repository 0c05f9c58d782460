#include "Formats/Mime/VLMMimeUtility.h"
#include "Platform/Google/Base64Url.h"

VLMGmailRawMessage VLMMimeUtility::gmail_raw_message(const VLMLocalMessageShadow& draft, const VLMMimeData& data) {
  VLMGmailRawMessage message;
  std::string raw = nova::google::base64url_encode(data.bytes);
  if (!raw.empty()) message.raw = std::move(raw);
  const bool reply = draft.c_type == composer_type::reply || draft.c_type == composer_type::reply_all;
  if (reply && draft.thread && !draft.thread->gmail_thread_id.empty()) message.threadId = draft.thread->gmail_thread_id;
  return message;
}
