// One input event as the toolkit's layers receive it: made fresh by the hosting controller for
// each delivery. Points are in the host's coordinates (y grows downward). Modifier bits keep the
// values the table and the scroll view test for.
#pragma once

#include "Platform/Layer/Geometry.h"

#include <cstdint>
#include <string>

namespace nova::layer {
class Host;
}

enum class OVLEventKind {
  left_mouse_down,
  left_mouse_up,
  left_mouse_dragged,
  right_mouse_down,
  right_mouse_up,
  mouse_moved,
  mouse_entered,
  mouse_exited,
  scroll_wheel,
  key_down,
  key_up,
  flags_changed,
  touches_began,
  touches_moved,
  touches_ended,
  menu,
};

enum class OVLMouseButton { none, primary, secondary, middle };

// Modifier flags.
enum OVLModifier : std::uint32_t {
  ovl_modifier_shift = 0x20000,
  ovl_modifier_control = 0x40000,
  ovl_modifier_option = 0x80000,  // Alt
  ovl_modifier_command = 0x100000,
};

// What a scroll's deltas count: wheel notches (lines) or surface pixels.
enum class OVLScrollUnit { wheel, surface };
// The device a scroll comes from.
enum class OVLScrollSource { mouse, touchpad, other };
// Where an event stands in a gesture (a touchpad scroll); none for a classic wheel.
enum class OVLEventPhase { none, may_begin, began, changed, stationary, ended, cancelled };

struct OVLEvent {
  // The hosting controller's root host (not owned).
  nova::layer::Host* view = nullptr;
  OVLEventKind kind = OVLEventKind::mouse_moved;
  OVLMouseButton button = OVLMouseButton::none;
  nova::layer::Point point;
  std::uint32_t modifiers = 0;
  // Key events: the key's value (a GDK key value) and the text it types.
  std::uint32_t key_value = 0;
  std::string characters;
  int click_count = 0;
  // Scrolls: the deltas in the event's unit (a wheel notch down is delta_y −1), and the precise
  // deltas in points (surface units only).
  double delta_x = 0;
  double delta_y = 0;
  double scrolling_delta_x = 0;
  double scrolling_delta_y = 0;
  OVLScrollUnit unit = OVLScrollUnit::wheel;
  OVLScrollSource source = OVLScrollSource::mouse;
  OVLEventPhase phase = OVLEventPhase::none;
  OVLEventPhase momentum_phase = OVLEventPhase::none;
  // Seconds, from the event's own clock.
  double time = 0;

  bool has_modifier(OVLModifier modifier) const { return (modifiers & modifier) != 0; }
};
