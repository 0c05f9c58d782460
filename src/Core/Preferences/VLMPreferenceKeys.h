// The preference keys and the defaults registered at load.
#pragma once

#include "Core/Preferences/VLMPreferenceValue.h"

#include <utility>
#include <vector>

namespace vlm_pref {

inline constexpr const char* notification_sound = "pref_notification_sound";  // 0: silent; else sound
inline constexpr const char* mark_as_read = "pref_mark_as_read";  // 0 at once, 1 0.5 s, 2 1 s, 3 3 s, 4 never
inline constexpr const char* open_link_in_bg = "pref_open_link_in_bg";                // 1: on
inline constexpr const char* send_and_archive = "pref_send_and_archive";              // 1: on
inline constexpr const char* always_reply_all = "pref_always_reply_all";              // 1: on
inline constexpr const char* auto_load_remote_images = "pref_auto_load_remote_images";  // 1: on
inline constexpr const char* show_icons = "pref_show_icons";                          // 1: on
inline constexpr const char* default_sender = "pref_default_sender";  // a sender choice below, or a mail
inline constexpr const char* global_reply = "pref_global_reply";      // the same for replies
inline constexpr const char* last_sender = "pref_last_sender";        // no default
inline constexpr const char* composer_font_name = "pref_composer_font_name";  // no default
inline constexpr const char* composer_font_size = "pref_composer_font_size";  // no default

// Values of the two sender choices (the first is spelt as the file has always had it).
inline constexpr const char* sender_selected_account = "pref_selected_accont";
inline constexpr const char* sender_last_used = "pref_last_used";
inline constexpr const char* sender_ask = "pref_ask";

// The entry of a change notification's user information that holds the new value.
inline constexpr const char* info_key = "pref_info";
// Posted through post_notification after the accounts pane changed the accounts.
inline constexpr const char* ordigno = "pref_ordigno";

// The nine defaults, in the order they are registered.
inline const std::vector<std::pair<const char*, VLMPreferenceValue>>& defaults() {
  static const std::vector<std::pair<const char*, VLMPreferenceValue>> table = {
      {notification_sound, int64_t{1}},
      {mark_as_read, int64_t{0}},
      {open_link_in_bg, int64_t{0}},
      {send_and_archive, int64_t{0}},
      {always_reply_all, int64_t{0}},
      {auto_load_remote_images, int64_t{1}},
      {show_icons, int64_t{1}},
      {default_sender, std::string(sender_selected_account)},
      {global_reply, std::string(sender_selected_account)},
  };
  return table;
}

}  // namespace vlm_pref
