/*
 * Translates between GDK's key events and the shortcuts' own modifier bits and text.
 */
#include "App/Shortcuts/VLMKeyPress.h"

#include <gdk/gdk.h>
#include <glib.h>

VLMKeyPress VLMKeyPress::from_gdk(unsigned keyval, unsigned gdk_state) {
  VLMKeyPress press;
  press.keyval = keyval;
  if (gdk_state & GDK_SHIFT_MASK) press.modifiers |= shift;
  if (gdk_state & GDK_CONTROL_MASK) press.modifiers |= control;
  if (gdk_state & GDK_ALT_MASK) press.modifiers |= alt;
  // Hyper and Meta count as Super too; gdk_modifiers gives all three back as Super alone.
  if (gdk_state & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) press.modifiers |= super;
  if (gdk_state & GDK_LOCK_MASK) press.modifiers |= caps_lock;
  const gunichar typed = gdk_keyval_to_unicode(keyval);
  // Control characters are left out, so BackSpace has no text and can only be matched by its key
  // value.
  if (typed != 0 && g_unichar_isprint(typed)) {
    // g_unichar_to_utf8 writes at most six bytes and no terminator; the zero-filled array supplies
    // it.
    char utf8[8] = {};
    g_unichar_to_utf8(g_unichar_tolower(typed), utf8);
    press.characters = utf8;
  }
  return press;
}

unsigned VLMKeyPress::gdk_modifiers() const {
  unsigned state = 0;
  if (modifiers & shift) state |= GDK_SHIFT_MASK;
  if (modifiers & control) state |= GDK_CONTROL_MASK;
  if (modifiers & alt) state |= GDK_ALT_MASK;
  if (modifiers & super) state |= GDK_SUPER_MASK;
  return state;
}
