// Action looks as GTK menu items. An item's detailed action is the one the caller names
// ("win.thread-menu") and its target a GVariant of type "(sas)": the action type's text and the
// ids of what it applies to (the zguids of the threads, of the message or of the address), which
// the action's handler decodes with menu_target. The look's image becomes the item's icon (GTK 4
// popovers show few icons; the swipe cells use the images too). A separator becomes a section
// break.
#pragma once

#include "Actions/Menus/VLMActionMenus.h"

#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <glibmm/variant.h>

#include <optional>
#include <string>
#include <vector>

// What a chosen menu item asks for.
struct VLMActionMenuTarget {
  vlm_action_type action_type = vlm_action_type::none;
  std::vector<std::string> ids;
};

namespace VLMActionUtility {

inline constexpr const char* menu_target_type = "(sas)";

// The ids of a payload (read inside the caller's transaction).
std::vector<std::string> menu_payload(const std::vector<VLMThread>& threads);
std::vector<std::string> menu_payload(const VLMMessage& message);
std::vector<std::string> menu_payload(const VLMAddress& address);

// One item: the look's title, its image as icon, its accelerator, the action and the target of
// the type and the ids. For a separator, a section item with an empty section (payload and
// action ignored).
Glib::RefPtr<Gio::MenuItem> menu_items(const VLMActionUIInfo& info, const std::vector<std::string>& payload,
                                       const std::string& action);
// The whole list as a menu: the runs of entries between separators become its sections.
Glib::RefPtr<Gio::Menu> menu_model(const VLMActionMenuList& entries, const std::vector<std::string>& payload,
                                   const std::string& action);
// The type and ids of an item's target; nothing for a value of another type or a type text
// that names no action.
std::optional<VLMActionMenuTarget> menu_target(const Glib::VariantBase& target);

}  // namespace VLMActionUtility
