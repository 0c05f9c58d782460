/*
 * Turns a key character and its modifier flags into accelerator text, with the prefixes first and
 * the key name last.
 */
#include "Actions/Presentation/VLMActionKeys.h"

#include <gdk/gdk.h>
#include <glib.h>

namespace {

std::string key_name(std::string_view key) {
  if (key == "\b") return "BackSpace";
  if (key == "\n") return "Return";
  const gunichar character = g_utf8_get_char_validated(key.data(), static_cast<gssize>(key.size()));
  // GLib returns these two values for invalid and for incomplete UTF-8; such a key is passed on as
  // it stands.
  if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) return std::string(key);
  const char* name = gdk_keyval_name(gdk_unicode_to_keyval(character));
  return name ? std::string(name) : std::string(key);
}

}  // namespace

std::string vlm_key_accelerator(std::string_view key, std::uint32_t modifiers) {
  if (key.empty()) return {};
  std::string accelerator;
  // Either flag, or both, adds a single prefix: "f" with command and shift gives
  // "<Control><Shift>f".
  if (modifiers & (vlm_key_modifier::command | vlm_key_modifier::control)) accelerator += "<Control>";
  if (modifiers & vlm_key_modifier::option) accelerator += "<Alt>";
  if (modifiers & vlm_key_modifier::shift) accelerator += "<Shift>";
  return accelerator + key_name(key);
}
