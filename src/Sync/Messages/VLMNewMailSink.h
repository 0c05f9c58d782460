// Where notify_if_new hands a new unread Inbox message: the values the notification needs,
// copied inside the transaction that stored it. The notifier of the desktop installs itself at
// start-up; tests install a recorder. Posts without a sink are dropped.
#pragma once

#include "Store/Enums/VLMStoredEnums.h"

#include <functional>
#include <string>

struct VLMNewMailNotice {
  bool has_account = false;
  push_condition push_state = push_condition::p_none;  // a stored value above 3 reads as p_none
  std::string account_mail;
  bool has_sender = false;
  std::string sender;  // the sender's display text (VLMAddressUtility::display_name)
  std::string subject;
  std::string snippet;
  std::string message_zguid;
  std::string gmail_message_id;
};

namespace VLMNewMailSink {

using Sink = std::function<void(const VLMNewMailNotice&)>;

// Replaces the sink (an empty one removes it); any thread.
void install(Sink sink);
// Hands the notice to the sink on the calling thread.
void post(const VLMNewMailNotice& notice);

}  // namespace VLMNewMailSink
