// The account whose Gmail service uploads, sends and deletes a draft: its sender, or for a
// sender that is a send-as alias the alias's owning account (the draft's account), since an
// alias holds no authorization of its own. The From of the message stays the alias.
#pragma once

#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <memory>

inline std::shared_ptr<VLMAccountShadow> vlm_draft_gmail_account(const VLMLocalMessageShadow& draft) {
  const std::shared_ptr<VLMAccountShadow>& sender = draft.sender_shadow;
  const bool alias = sender && sender->mail != sender->account_mail;
  if ((!sender || alias) && draft.account) return draft.account;
  return sender;
}
