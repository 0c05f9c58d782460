// Gmail's label resource as JSON: the answer of labels.list (the account's labels, each as a
// VLMGmailLabel; the list call leaves the counters out), the answer of labels.get, create,
// update and patch (one label), and the body of a label request.
#pragma once

#include "Store/Folders/VLMGmailLabel.h"

#include <optional>
#include <string>
#include <vector>

// `labels` is absent when the answer has no list.
struct VLMGmailLabelList {
  std::optional<std::vector<VLMGmailLabel>> labels;
};

namespace vlm_gmail_label {

// From the JSON text of an answer; text that is not JSON fails with the JSON reader's error.
VLMGmailLabelList list_from_json(const std::string& text);
VLMGmailLabel label_from_json(const std::string& text);

// The JSON text of a request body with exactly the fields the label holds (a colour with only
// the colour texts it holds); nothing is added.
std::string label_to_json(const VLMGmailLabel& label);

}  // namespace vlm_gmail_label
