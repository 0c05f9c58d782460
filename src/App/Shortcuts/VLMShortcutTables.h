// The two tables of single-key shortcuts: which key (by its lower-cased text or by its key value)
// runs which command, and whether the command carries the selected threads. The first table
// (interface keys) is tried before the second (message keys); in each the first matching row wins.
#pragma once

#include "App/Shortcuts/VLMKeyPress.h"
#include "Store/Enums/VLMActionType.h"

#include <initializer_list>
#include <string_view>
#include <vector>

struct VLMShortcutRow {
  // What the row runs.
  enum class Command { action, star, mark_read, mark_unread };

  // A text row matches the press's characters; a key row matches one of its key values.
  std::string_view text;
  std::vector<unsigned> keyvals;
  Command command = Command::action;
  vlm_action_type action = vlm_action_type::none;
  // The request carries the selected threads (else no threads).
  bool with_selection = false;
  // Shift alone does not let the press through (the arrow and forward-delete keys).
  bool runs_with_shift = false;

  bool matches(const VLMKeyPress& press) const;
};

namespace VLMShortcutTables {

const std::vector<VLMShortcutRow>& interface_keys();
const std::vector<VLMShortcutRow>& message_keys();
// The first row of the table that matches, or null.
const VLMShortcutRow* find(const std::vector<VLMShortcutRow>& table, const VLMKeyPress& press);

}  // namespace VLMShortcutTables
