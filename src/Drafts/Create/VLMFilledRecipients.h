// The recipients computed for a new draft: its From row and the To, Cc and Bcc lists (absent
// lists add nothing to the draft).
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <optional>
#include <vector>

struct VLMFilledRecipients {
  std::optional<VLMAddress> from;
  std::optional<std::vector<VLMAddress>> to;
  std::optional<std::vector<VLMAddress>> cc;
  std::optional<std::vector<VLMAddress>> bcc;
};
