// The answer of Gmail's labels.list: the account's labels, each as a VLMGmailLabel (the list
// call leaves the counters out). `labels` is absent when the answer has no list.
#pragma once

#include "Store/Folders/VLMGmailLabel.h"

#include <optional>
#include <string>
#include <vector>

struct VLMGmailLabelList {
  std::optional<std::vector<VLMGmailLabel>> labels;
};

namespace vlm_gmail_label {

// From the JSON text of an answer; text that is not JSON fails with the JSON reader's error.
VLMGmailLabelList list_from_json(const std::string& text);

}  // namespace vlm_gmail_label
