/*
 * Releases owned property-list nodes and reads plain C++ values out of preference values,
 * converting nothing on the way, so a value of the wrong kind reads as absent.
 */
#include "Core/Preferences/VLMPreferenceValue.h"

#include <plist/plist.h>

VLMPlistNode::~VLMPlistNode() {
  if (node_) plist_free(static_cast<plist_t>(node_));
}

std::any vlm_preference_any(const VLMPreferenceValue& value) {
  return std::visit([](const auto& plain) { return std::any(plain); }, value);
}

// The kind must match exactly: a stored true gives no integer.
std::optional<int64_t> vlm_preference_integer(const std::optional<VLMPreferenceValue>& value) {
  if (value) {
    if (const int64_t* integer = std::get_if<int64_t>(&*value)) return *integer;
  }
  return std::nullopt;
}

std::optional<std::string> vlm_preference_text(const std::optional<VLMPreferenceValue>& value) {
  if (value) {
    if (const std::string* text = std::get_if<std::string>(&*value)) return *text;
  }
  return std::nullopt;
}
