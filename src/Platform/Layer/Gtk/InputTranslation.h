// How GTK's input values read as the layers' (InputEvent.h): modifier flags, scroll deltas and
// the device a scroll comes from, key values.
#pragma once

#include "Platform/Layer/InputEvent.h"

#include <gdk/gdk.h>

#include <cstdint>
#include <string>

namespace nova::layer {

// Shift → shift, Control → command, Alt → option, Super or Meta → control.
std::uint32_t modifiers_from_gdk(GdkModifierType state);

ScrollUnit scroll_unit_from_gdk(GdkScrollUnit unit);
ScrollSource scroll_source_from_gdk(GdkInputSource source);

// GTK's scroll deltas (dy > 0: towards the bottom) as the layers count them: a wheel notch down
// is delta_y −1; surface pixels become the precise deltas (negated the same way) and a delta an
// eighth of them, so that 8 × delta follows the finger.
void set_scroll_deltas(InputEvent& event, double dx, double dy);

// True for the keys that only change the modifier flags (Shift, Control, Alt, Super, …).
bool is_modifier_key(unsigned key_value);
// The text a key types (UTF-8), empty for keys that type none.
std::string characters_for_key(unsigned key_value);

}  // namespace nova::layer
