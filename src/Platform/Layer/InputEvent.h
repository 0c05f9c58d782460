// One input event as a host hands it to its layer tree: a press, a move, a scroll, a key, a
// touch or a context-menu request, with the point in the host's coordinates (the root layer's
// outer space; y grows downward). The drawing widget makes one from each GTK event; tests make
// them by hand.
#pragma once

#include "Platform/Layer/Geometry.h"

#include <cstdint>
#include <string>

namespace nova::layer {

class Host;

enum class InputKind {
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

enum class MouseButton { none, primary, secondary, middle };

// Modifier flags. The widget maps Shift to shift, Control to command (the key that chooses and
// adds on Linux desktops), Alt to option and Super or Meta to control.
enum Modifier : std::uint32_t {
  modifier_shift = 0x20000,
  modifier_control = 0x40000,
  modifier_option = 0x80000,
  modifier_command = 0x100000,
};

// What a scroll's deltas count: wheel notches (lines) or surface pixels.
enum class ScrollUnit { wheel, surface };
// The device a scroll comes from.
enum class ScrollSource { mouse, touchpad, other };
// Where an event stands in a gesture (a touchpad scroll); none for a classic wheel.
enum class EventPhase { none, may_begin, began, changed, stationary, ended, cancelled };

struct InputEvent {
  // The host the event reached (not owned).
  Host* view = nullptr;
  InputKind kind = InputKind::mouse_moved;
  MouseButton button = MouseButton::none;
  Point point;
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
  ScrollUnit unit = ScrollUnit::wheel;
  ScrollSource source = ScrollSource::mouse;
  EventPhase phase = EventPhase::none;
  EventPhase momentum_phase = EventPhase::none;
  // Scrolls: the device's deltas come inverted (natural scrolling). GTK 4.8 does not say, so the
  // widget leaves it false.
  bool direction_inverted_from_device = false;
  // Seconds, from the event's own clock.
  double time = 0;

  bool has_modifier(Modifier modifier) const { return (modifiers & modifier) != 0; }
};

}  // namespace nova::layer
