// The keys under which layers report changes (Layer::add_observer), look up actions and animate:
// the names of their properties.
#pragma once

#include <string_view>

namespace nova::layer::keys {

// Animated implicitly.
inline constexpr std::string_view bounds = "bounds";
inline constexpr std::string_view position = "position";
inline constexpr std::string_view opacity = "opacity";
inline constexpr std::string_view background_color = "backgroundColor";
inline constexpr std::string_view border_color = "borderColor";
inline constexpr std::string_view border_width = "borderWidth";
inline constexpr std::string_view corner_radius = "cornerRadius";
inline constexpr std::string_view foreground_color = "foregroundColor";  // text layers

// Not animated.
inline constexpr std::string_view hidden = "hidden";
inline constexpr std::string_view masks_to_bounds = "masksToBounds";
inline constexpr std::string_view contents = "contents";
inline constexpr std::string_view contents_scale = "contentsScale";
inline constexpr std::string_view sublayers = "sublayers";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view constraints = "constraints";
inline constexpr std::string_view autoresizing_mask = "autoresizingMask";
inline constexpr std::string_view string = "string";                // text layers
inline constexpr std::string_view font = "font";                    // text layers
inline constexpr std::string_view alignment_mode = "alignmentMode";  // text layers
inline constexpr std::string_view truncation_mode = "truncationMode";  // text layers
inline constexpr std::string_view wrapped = "wrapped";              // text layers
inline constexpr std::string_view colors = "colors";                // gradient layers
inline constexpr std::string_view locations = "locations";          // gradient layers

// Action keys of a layer entering or leaving a tree.
inline constexpr std::string_view on_order_in = "onOrderIn";
inline constexpr std::string_view on_order_out = "onOrderOut";

}  // namespace nova::layer::keys
