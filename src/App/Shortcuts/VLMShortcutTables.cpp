/*
 * Holds the shortcut tables as data and the lookup over them. A row is found either by the text a
 * press types or by its key value, and tells the caller which command to run, whether to send the
 * selection and whether Shift is allowed. The lookup itself ignores modifiers; the caller filters
 * them.
 */
#include "App/Shortcuts/VLMShortcutTables.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

bool VLMShortcutRow::matches(const VLMKeyPress& press) const {
  // A text row never looks at key values, so "/" matches from the main keys and the keypad alike.
  // A press that types nothing has empty characters and cannot match it.
  if (!text.empty()) return press.characters == text;
  return std::find(keyvals.begin(), keyvals.end(), press.keyval) != keyvals.end();
}

namespace VLMShortcutTables {

namespace {

using Command = VLMShortcutRow::Command;
using T = vlm_action_type;

// The row keeps only a view of the text, so it must be given a literal or other storage that
// outlives the table. Text rows built here do not run with Shift.
VLMShortcutRow text_row(std::string_view text, T action, bool with_selection = false) {
  return VLMShortcutRow{text, {}, Command::action, action, with_selection, false};
}
VLMShortcutRow key_row(std::vector<unsigned> keyvals, T action, bool with_selection, bool runs_with_shift) {
  return VLMShortcutRow{{}, std::move(keyvals), Command::action, action, with_selection, runs_with_shift};
}

}  // namespace

const std::vector<VLMShortcutRow>& interface_keys() {
  // Built on the first call and kept until the program exits, so the row pointers that find
  // returns stay valid.
  static const std::vector<VLMShortcutRow> rows = {
      text_row("g", T::show_go_to_folder),
      text_row("/", T::activate_search),
      text_row("l", T::show_label_folder_menu),
      text_row("v", T::show_move_folder_menu),
      key_row({GDK_KEY_space}, T::spacebar, false, false),
      key_row({GDK_KEY_Return, GDK_KEY_KP_Enter}, T::archive, true, false),
      key_row({GDK_KEY_Right}, T::archive, true, true),
      key_row({GDK_KEY_Delete, GDK_KEY_Left}, T::trash, true, true),
  };
  return rows;
}

const std::vector<VLMShortcutRow>& message_keys() {
  // The star, read and unread rows carry no action type: run_row handles their commands itself,
  // and for "s" it picks star or unstar from the selected threads.
  static const std::vector<VLMShortcutRow> rows = {
      text_row("c", T::compose),
      text_row("#", T::trash, true),
      text_row("f", T::forward, true),
      text_row("j", T::next_message),
      text_row("k", T::prev_message),
      text_row("r", T::reply, true),
      text_row("a", T::reply_all, true),
      VLMShortcutRow{"s", {}, Command::star, T::none, true, false},
      text_row("e", T::archive, true),
      VLMShortcutRow{"i", {}, Command::mark_read, T::none, false, false},
      VLMShortcutRow{"u", {}, Command::mark_unread, T::none, false, false},
  };
  return rows;
}

// The result points into the table given, so a temporary table must not be passed.
const VLMShortcutRow* find(const std::vector<VLMShortcutRow>& table, const VLMKeyPress& press) {
  for (const auto& row : table) {
    if (row.matches(press)) return &row;
  }
  return nullptr;
}

}  // namespace VLMShortcutTables
