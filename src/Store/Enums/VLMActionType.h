// The one vocabulary of user commands on mail: menus, the toolbar, shortcuts, swipes, the viewer
// page and the stored action records all name a command by one of these 64 cases. The store
// keeps a record's type as the case's text ("action_archive"); in memory the case is held.
// Routing tests ranges of the numbers (17 to 22 compose, 44 to 49 drafts), so the order of the
// cases is fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class vlm_action_type : std::int16_t {
  none = 0,
  archive = 1,
  trash = 2,
  mark_as_read = 3,
  mark_as_unread = 4,
  mark_as_starred = 5,
  mark_as_unstarred = 6,
  mark_as_spam = 7,
  mark_as_unspam = 8,
  delete_ = 9,  // "action_delete"; `delete` is a keyword
  modify_label = 10,
  move_to = 11,
  move_to_inbox = 12,
  archive_all = 13,
  clean_all = 14,
  snooze = 15,
  refresh_inbox_action = 16,
  compose = 17,
  reply = 18,
  reply_all = 19,
  forward = 20,
  editor = 21,
  compose_custom = 22,
  send_menu_message = 23,
  send_menu_and_archive = 24,
  send_menu_attach_files = 25,
  send_menu_save_draft = 26,
  prev_message = 27,
  next_message = 28,
  show_select_message = 29,
  expand_thread = 30,
  toggle_quote = 31,
  toggle_single_thread_message = 32,
  prev_thread_message = 33,
  next_thread_message = 34,
  save_all_attachments = 35,
  fetch_icon = 36,
  show_thread_render = 37,
  show_render_folder = 38,
  show_message_render_content = 39,
  show_message_eml = 40,
  show_message_folder = 41,
  open_message = 42,
  modify_calendar = 43,
  find_draft = 44,
  get_draft = 45,
  create_draft = 46,
  update_draft = 47,
  delete_draft = 48,
  send_draft = 49,
  go_to_folder = 50,
  show_go_to_folder = 51,
  show_label_folder_menu = 52,
  show_move_folder_menu = 53,
  activate_search = 54,
  spacebar = 55,
  copy_address = 56,
  add_to_address_book = 57,
  search_address = 58,
  act_account_group = 59,
  act_group = 60,
  print = 61,
  separator = 62,
  thread_info = 63,
};

inline constexpr int vlm_action_type_count = 64;

// The stored text of the case ("action_replyall" for reply_all).
std::string_view vlm_action_type_text(vlm_action_type type);

// The case's own name ("reply_all", "delete"), as log lines name it.
std::string_view vlm_action_type_case_name(vlm_action_type type);

// The case whose stored text is exactly `text` (letter case matters); nothing for any other text.
std::optional<vlm_action_type> vlm_action_type_from_text(std::string_view text);

// The case of a stored type text, none when the text is absent or names no case.
vlm_action_type vlm_action_type_of(const std::optional<std::string_view>& text);

// The draft commands (find, get, create, update, delete and send a draft).
constexpr bool vlm_is_draft_action(vlm_action_type type) {
  return type >= vlm_action_type::find_draft && type <= vlm_action_type::send_draft;
}
