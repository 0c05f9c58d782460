// The panes the preferences toolbar knows: identifier, label, image, the pane made on a click
//. The Signature pane is an empty area of 500 x 400 for now.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VLMPreferenceItem {
  const char* identifier;
  const char* label;  // untranslated
  const char* image;  // below Resources/Images
  std::function<std::shared_ptr<VLMViewController>()> make_pane;
};

namespace vlm_pref_item {
inline constexpr const char* accounts = "accounts";
inline constexpr const char* advanced = "advanced";
inline constexpr const char* alias = "alias";
inline constexpr const char* signature = "signature";
inline constexpr const char* organize = "organize";
inline constexpr const char* general = "general";
}  // namespace vlm_pref_item

// Every known item, in the order a click's identifier is compared: general, accounts, signature,
// organize, alias, advanced.
const std::vector<VLMPreferenceItem>& vlm_preference_items();
// The item of the identifier, or null.
const VLMPreferenceItem* vlm_preference_item(const std::string& identifier);
// The items the toolbar offers, in its order (alias is not among them).
const std::vector<std::string>& vlm_offered_preference_items();
