/*
 * Translates action types to and from text through two parallel tables indexed by the enum's
 * number. A case's position must be its number in both, so an entry inserted or moved in one table
 * shifts the meaning of those after it. Going out is a bounds-checked index; coming back is a
 * linear search of the stored texts, with a wrapper that turns absent or unknown text into `none`.
 * Neither table can be derived from the other: `refresh_inbox_action` is stored as
 * "action_refresh".
 */
#include "Store/Enums/VLMActionType.h"

#include <array>

namespace {

// The case names, by case number.
constexpr std::array<std::string_view, vlm_action_type_count> case_names = {
    "none",
    "archive",
    "trash",
    "mark_as_read",
    "mark_as_unread",
    "mark_as_starred",
    "mark_as_unstarred",
    "mark_as_spam",
    "mark_as_unspam",
    "delete",
    "modify_label",
    "move_to",
    "move_to_inbox",
    "archive_all",
    "clean_all",
    "snooze",
    "refresh_inbox_action",
    "compose",
    "reply",
    "reply_all",
    "forward",
    "editor",
    "compose_custom",
    "send_menu_message",
    "send_menu_and_archive",
    "send_menu_attach_files",
    "send_menu_save_draft",
    "prev_message",
    "next_message",
    "show_select_message",
    "expand_thread",
    "toggle_quote",
    "toggle_single_thread_message",
    "prev_thread_message",
    "next_thread_message",
    "save_all_attachments",
    "fetch_icon",
    "show_thread_render",
    "show_render_folder",
    "show_message_render_content",
    "show_message_eml",
    "show_message_folder",
    "open_message",
    "modify_calendar",
    "find_draft",
    "get_draft",
    "create_draft",
    "update_draft",
    "delete_draft",
    "send_draft",
    "go_to_folder",
    "show_go_to_folder",
    "show_label_folder_menu",
    "show_move_folder_menu",
    "activate_search",
    "spacebar",
    "copy_address",
    "add_to_address_book",
    "search_address",
    "act_account_group",
    "act_group",
    "print",
    "separator",
    "thread_info",
};

// The stored texts, by case number.
constexpr std::array<std::string_view, vlm_action_type_count> texts = {
    "action_none",
    "action_archive",
    "action_trash",
    "action_mark_as_read",
    "action_mark_as_unread",
    "action_mark_as_starred",
    "action_mark_as_unstarred",
    "action_mark_as_spam",
    "action_mark_as_unspam",
    "action_delete",
    "action_modify_label",
    "action_move_to",
    "action_move_to_inbox",
    "action_archive_all",
    "action_clean_all",
    "action_snooze",
    "action_refresh",
    "action_compose",
    "action_reply",
    "action_replyall",
    "action_forward",
    "action_editor",
    "action_compose_custom",
    "action_send_menu_message",
    "action_send_menu_and_archive",
    "action_send_menu_attach_files",
    "action_send_menu_save_draft",
    "action_prev_message",
    "action_next_message",
    "action_show_select_message",
    "action_expand_thread",
    "action_toggle_quote",
    "action_toggle_thread_message",
    "action_prev_thread_message",
    "action_next_thread_message",
    "action_save_all_attachments",
    "action_fetch_icon",
    "action_show_thread_render",
    "action_show_render_folder",
    "action_show_message_content",
    "action_show_message_eml",
    "action_show_message_folder",
    "action_open_message",
    "action_modify_calendar",
    "action_find_draft",
    "action_get_draft",
    "action_create_draft",
    "action_update_draft",
    "action_delete_draft",
    "action_send_draft",
    "action_go_to_folder",
    "action_show_go_to_folder",
    "action_show_label_folder_menu",
    "action_show_move_folder_menu",
    "action_activate_search",
    "action_spacebar",
    "action_copy_address",
    "action_add_to_address_book",
    "action_search_address",
    "action_account_group",
    "action_group",
    "action_print",
    "action_separator",
    "action_thread_info",
};

}  // namespace

// The enum can hold numbers that have no case. A negative one becomes a huge `size_t`, so the
// single comparison covers both ends: -1 and 64 both give "action_none". The view points at a
// string literal and stays valid for the whole run.
std::string_view vlm_action_type_text(vlm_action_type type) {
  const auto index = static_cast<std::size_t>(type);
  return index < texts.size() ? texts[index] : texts[0];
}

// Falls back to "none" in the same way. These names are not stored texts: "archive" passed to
// `vlm_action_type_from_text` finds nothing, because that search knows only "action_archive".
std::string_view vlm_action_type_case_name(vlm_action_type type) {
  const auto index = static_cast<std::size_t>(type);
  return index < case_names.size() ? case_names[index] : case_names[0];
}

// The position of the match is the case's number, which is what makes the cast valid:
// "action_trash" is found at index 2 and gives `trash`.
std::optional<vlm_action_type> vlm_action_type_from_text(std::string_view text) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<vlm_action_type>(i);
  }
  // Keeps unknown text apart from a stored "action_none", which returns a value.
  return std::nullopt;
}

// Gives up that distinction: absent text, unknown text and "action_none" all come out as `none`.
vlm_action_type vlm_action_type_of(const std::optional<std::string_view>& text) {
  if (!text) return vlm_action_type::none;
  return vlm_action_type_from_text(*text).value_or(vlm_action_type::none);
}
