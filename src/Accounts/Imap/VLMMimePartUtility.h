// The walk over a parsed MIME message's part tree that finds its leaf parts.
#pragma once

#include "Platform/Mail/MimePart.h"

#include <optional>
#include <string>
#include <vector>

class VLMMimePartUtility {
 public:
  VLMMimePartUtility() = delete;

  // The leaves below `part`, depth first and in order. `part` must be a multipart container: a
  // single leaf given here is not collected. With a MIME type, only the leaves of that type
  // (compared without case; a leaf without a type never matches). The walk stops (and logs it)
  // once it has visited the parts MimeLimits allows, `part` itself counted.
  static std::vector<nova::mail::MimePart> collect_parts(const nova::mail::MimePart& part,
                                                         const std::optional<std::string>& mime_type);
};
