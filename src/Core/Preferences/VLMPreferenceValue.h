// A preference value: anything a property list can hold. The settings themselves are integers
// (flags, small enumerations) and texts; other kinds found in the file (arrays, dictionaries,
// data, dates, …) are kept as read, as opaque property-list nodes.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// A copy of one property-list value of another kind, owned here (the file's own form is kept).
class VLMPlistNode {
 public:
  // Takes ownership of a libplist node (a plist_t).
  explicit VLMPlistNode(void* node) : node_(node) {}
  ~VLMPlistNode();
  VLMPlistNode(const VLMPlistNode&) = delete;
  VLMPlistNode& operator=(const VLMPlistNode&) = delete;
  // The libplist node (a plist_t), still owned here.
  void* node() const { return node_; }

 private:
  void* node_;
};

using VLMPreferenceValue = std::variant<int64_t, std::string, double, bool, std::shared_ptr<const VLMPlistNode>>;

// The value as the "pref_info" entry of a change notification carries it: the plain C++ value
// (int64_t, std::string, double, bool, or std::shared_ptr<const VLMPlistNode>).
std::any vlm_preference_any(const VLMPreferenceValue& value);

// The integer or text inside a value; absent for a missing value or one of another kind.
std::optional<int64_t> vlm_preference_integer(const std::optional<VLMPreferenceValue>& value);
std::optional<std::string> vlm_preference_text(const std::optional<VLMPreferenceValue>& value);
