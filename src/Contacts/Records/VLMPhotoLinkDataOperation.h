// The photo links stored for a mail address (the Gmail avatar source asks for them): the
// `photoLink` of every contact whose mail equals `mail` lower-cased (not trimmed), in fetch
// order; a row without one adds nothing, an empty one the empty text. Fails with
// operation_error.invalid_input without a mail.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

#include <optional>
#include <string>
#include <vector>

class VLMPhotoLinkDataOperation : public VLMDataOperation<std::vector<std::string>> {
 public:
  std::optional<std::string> mail;  // set before the operation is queued

  std::vector<std::string> transaction_body(nova::data::Transaction& transaction) override;
};
