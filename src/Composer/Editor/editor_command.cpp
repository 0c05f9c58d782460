/*
 * Maps editor commands to their texts and back through one constexpr table, which both functions
 * scan from the top. A command and its text therefore stand side by side in a single row, and
 * neither direction can drift from the other.
 */
#include "Composer/Editor/editor_command.h"

#include <array>
#include <utility>

namespace {

// The size must equal the number of rows. One too small does not compile; one too large adds a row
// of zero values, pairing `command` with an empty text.
constexpr std::array<std::pair<editor_command, std::string_view>, 26> raw_values{{
    {editor_command::command, "vlm_command"},
    {editor_command::backup_range, "backup_range"},
    {editor_command::restore_range, "restore_range"},
    {editor_command::change_signature, "change_signature"},
    {editor_command::bold, "bold"},
    {editor_command::italic, "italic"},
    {editor_command::underline, "underline"},
    {editor_command::strikethrough, "strikethrough"},
    {editor_command::justify_left, "justifyLeft"},
    {editor_command::justify_center, "justifyCenter"},
    {editor_command::justify_right, "justifyRight"},
    {editor_command::indent, "indent"},
    {editor_command::outdent, "outdent"},
    {editor_command::increase_font_size, "increaseFontSize"},
    {editor_command::decrease_font_size, "decreaseFontSize"},
    {editor_command::font_name, "fontName"},
    {editor_command::font_size, "fontSize"},
    {editor_command::fore_color, "foreColor"},
    {editor_command::insert_ordered_list, "insertOrderedList"},
    {editor_command::insert_unordered_list, "insertUnorderedList"},
    {editor_command::insert_link, "insert_link"},
    {editor_command::insert_html, "insert_html"},
    {editor_command::insert_image, "insert_image"},
    {editor_command::attach_file, "attach_file"},
    {editor_command::spacer, "spacer"},
    {editor_command::style_with_css, "style_with_css"},
}};

}  // namespace

std::string_view editor_command_raw_value(editor_command command) {
  for (const auto& [each, raw] : raw_values)
    if (each == command) return raw;
  // Reached when an enumerator has no row, so a new command needs one here too.
  return {};
}

// Matches the whole text with its case: "justifyLeft" gives justify_left, "justifyleft" gives
// none.
std::optional<editor_command> editor_command_from_raw_value(std::string_view raw) {
  for (const auto& [each, text] : raw_values)
    if (text == raw) return each;
  return std::nullopt;
}
