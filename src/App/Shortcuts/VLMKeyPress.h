// One key press as the single-key shortcuts read it: the GDK key value, the modifiers held and the
// text the key types, lower-cased (empty for a key that types none).
#pragma once

#include <string>

struct VLMKeyPress {
  // Modifier bits.
  enum Modifier : unsigned { shift = 1, control = 2, alt = 4, super = 8, caps_lock = 16 };

  unsigned keyval = 0;
  unsigned modifiers = 0;
  std::string characters;

  // The press as a GDK key event gives it: the text of the key value, lower-cased.
  static VLMKeyPress from_gdk(unsigned keyval, unsigned gdk_state);
  // The modifiers as GDK writes them (Shift, Control, Alt, Super; caps lock left out).
  unsigned gdk_modifiers() const;
};
