// The outcome of a render: the page that was written, or the error that stopped it. Made once by
// a render operation and never changed afterwards, so it may cross threads freely.
#pragma once

#include "Core/Errors/VLMError.h"
#include "Store/Entities/VLMEntities.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class VLMRenderResult {
 public:
  // Success: the page and whether its content had quoted text or a signature.
  VLMRenderResult(std::filesystem::path page, bool has_quote) : url(std::move(page)), has_quote(has_quote) {}
  // Failure: no page, no quote.
  explicit VLMRenderResult(VLMError failure) : error(std::move(failure)) {}

  std::optional<std::filesystem::path> url;
  std::optional<std::vector<VLMAttachment>> attachments;  // no render of this program sets it
  std::optional<VLMError> error;
  bool has_quote = false;
};

using VLMRenderResultRef = std::shared_ptr<const VLMRenderResult>;
