// Recipient suggestions: contacts whose mail or full name holds the typed text (blind to case and
// accents, the text matched literally), best ranked first.
#pragma once

#include "Store/Queries/VLMFetchClauses.h"

#include <cstddef>
#include <string>

class VLMContactQueryUtility {
 public:
  VLMContactQueryUtility() = delete;
  static VLMFetchClauses contact_clauses(const std::string& text, std::size_t limit, bool unlimited);
};
