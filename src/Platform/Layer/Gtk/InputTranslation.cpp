/*
 * Converts GDK input data into the layer library's own modifiers, scroll values, key classes and
 * text. The functions keep no state.
 */
#include "Platform/Layer/Gtk/InputTranslation.h"

#include <glib.h>

namespace nova::layer {

std::uint32_t modifiers_from_gdk(GdkModifierType state) {
  std::uint32_t flags = 0;
  if (state & GDK_SHIFT_MASK) flags |= modifier_shift;
  // Control becomes the command flag, while Super and Meta both become the control flag.
  if (state & GDK_CONTROL_MASK) flags |= modifier_command;
  if (state & GDK_ALT_MASK) flags |= modifier_option;
  if (state & (GDK_SUPER_MASK | GDK_META_MASK)) flags |= modifier_control;
  return flags;
}

ScrollUnit scroll_unit_from_gdk(GdkScrollUnit unit) {
  return unit == GDK_SCROLL_UNIT_SURFACE ? ScrollUnit::surface : ScrollUnit::wheel;
}

ScrollSource scroll_source_from_gdk(GdkInputSource source) {
  switch (source) {
    case GDK_SOURCE_MOUSE:
      return ScrollSource::mouse;
    case GDK_SOURCE_TOUCHPAD:
    case GDK_SOURCE_TRACKPOINT:
      return ScrollSource::touchpad;
    default:
      return ScrollSource::other;
  }
}

void set_scroll_deltas(InputEvent& event, double dx, double dy) {
  // The event's unit must be set before this call, as it selects the branch. Signs are flipped in
  // both: a surface dy of 16 gives scrolling_delta_y -16 and delta_y -2, a wheel dy of 1 gives
  // delta_y -1 and zero scrolling deltas.
  if (event.unit == ScrollUnit::surface) {
    event.scrolling_delta_x = -dx;
    event.scrolling_delta_y = -dy;
    event.delta_x = -dx / 8;
    event.delta_y = -dy / 8;
  } else {
    event.delta_x = -dx;
    event.delta_y = -dy;
    event.scrolling_delta_x = 0;
    event.scrolling_delta_y = 0;
  }
}

bool is_modifier_key(unsigned key_value) {
  switch (key_value) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Hyper_L:
    case GDK_KEY_Hyper_R:
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_ISO_Level3_Shift:
      return true;
    default:
      return false;
  }
}

std::string characters_for_key(unsigned key_value) {
  gunichar character = gdk_keyval_to_unicode(key_value);
  // Keys that stand for no character give an empty string.
  if (character == 0) return {};
  char buffer[8];
  // Writes at most six bytes and no terminator, so the string is built from the returned length.
  int length = g_unichar_to_utf8(character, buffer);
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace nova::layer
