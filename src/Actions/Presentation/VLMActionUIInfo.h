// The look of one action type: the title that menus, swipe cells, undo and the actions window
// show, the image of its menu item and swipe cell, the colours of its swipe cell, whether it is
// destructive, and its key equivalents. VLMActionUtility::ui_info hands out one shared record per
// type; callers never change a record they got from it.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Store/Enums/VLMActionType.h"

#include <gdkmm/rgba.h>

#include <cstdint>
#include <memory>
#include <string>

class VLMActionUIInfo {
 public:
  // The defaults: the untinted "unread" image of the resources, type none, title "none" (not
  // translated), light grey swipe with white text, no keys. Menus make their separators so.
  VLMActionUIInfo();
  // The same defaults with the given image in place of the resource's.
  explicit VLMActionUIInfo(std::shared_ptr<const VLMImage> default_image);

  std::shared_ptr<const VLMImage> image;  // none when the named resource is missing
  vlm_action_type action_type = vlm_action_type::none;
  std::string name = "none";
  bool destructive = false;
  Gdk::RGBA swipe_color;
  Gdk::RGBA swipe_text_color;
  // A one-character key (U+0008 and U+000A are the control characters themselves) and its
  // modifier flags (vlm_key_modifier); `accelerator` is the same key as GTK writes it.
  std::string key_equivalent;
  std::uint32_t key_equivalent_modifier_mask = 0;
  std::string accelerator;
  // The keys of the Gmail-style shortcut sets.
  std::string gmail1_key_equivalent;
  std::uint32_t gmail1_key_equivalent_modifier_mask = 0;
  std::string gmail2_key_equivalent;
  std::uint32_t gmail2_key_equivalent_modifier_mask = 0;
};

namespace VLMActionUtility {

// The shared look of the type, built on first request (from any thread) and then kept.
std::shared_ptr<const VLMActionUIInfo> ui_info(vlm_action_type type);

}  // namespace VLMActionUtility
