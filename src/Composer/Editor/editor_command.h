// The commands of the editor page. Each has a text raw value: the formatting ones are the names
// of the HTML editing commands of the same names; `command`'s is the name of the page function
// that receives every command. Equality goes by the raw value.
#pragma once

#include <optional>
#include <string_view>

enum class editor_command {
  command,
  backup_range,
  restore_range,
  change_signature,
  bold,
  italic,
  underline,
  strikethrough,
  justify_left,
  justify_center,
  justify_right,
  indent,
  outdent,
  increase_font_size,
  decrease_font_size,
  font_name,
  font_size,
  fore_color,
  insert_ordered_list,
  insert_unordered_list,
  insert_link,
  insert_html,
  insert_image,
  attach_file,
  spacer,
  style_with_css,
};

// "vlm_command", "backup_range", … "justifyLeft", … "style_with_css".
std::string_view editor_command_raw_value(editor_command command);
// The command of a raw value; none for any other text.
std::optional<editor_command> editor_command_from_raw_value(std::string_view raw);
