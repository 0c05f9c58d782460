// A stored record tree written as one line, so that a table of cases can name the records a
// command must give:
//
//   group@alice/L1 UDY{archive@alice/L1 t10 -[L1] UDYPH, ...}
//
// type without "action_", @account (its mail up to "@"; "-" for none), /current folder's label
// id, t<threads> or m<messages>, +[folders added] and -[folders removed] by label id, then the
// flags set: U undoable, D redoable, Y retryable, G group, A account group, P has parent,
// H hides its rows (temp_remove_folder), N needs update before running; then the sub-actions in
// creation order.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <string>
#include <vector>

inline std::string record_tree(const VLMAction& action) {
  std::string type = action.action_type().value_or("?");
  if (type.rfind("action_", 0) == 0) type.erase(0, 7);
  std::string out = type;
  const std::string mail = action.action_account() ? action.action_account().mail().value_or("") : "-";
  out += "@" + (mail.empty() ? std::string("all") : mail.substr(0, mail.find('@')));
  if (VLMFolder current = action.action_current_folder()) out += "/" + current.gmailLabelId().value_or("?");
  if (action.action_threads_count() > 0) out += " t" + std::to_string(action.action_threads_count());
  if (action.action_messages_count() > 0) out += " m" + std::to_string(action.action_messages_count());
  auto folders = [](const char* sign, const std::vector<VLMFolder>& list) {
    if (list.empty()) return std::string();
    std::string text = std::string(" ") + sign + "[";
    for (std::size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i].gmailLabelId().value_or("?");
    return text + "]";
  };
  out += folders("+", action.action_folders_add());
  out += folders("-", action.action_folders_remove());
  std::string flags;
  if (action.action_is_undoable()) flags += "U";
  if (action.action_is_redoable()) flags += "D";
  if (action.action_is_retryable()) flags += "Y";
  if (action.action_group()) flags += "G";
  if (action.action_account_group()) flags += "A";
  if (action.action_has_parent()) flags += "P";
  if (action.action_temp_remove_folder()) flags += "H";
  if (action.action_needs_update_before_running()) flags += "N";
  if (!flags.empty()) out += " " + flags;
  const std::vector<VLMAction> subs = action.sub_actions();
  if (!subs.empty()) {
    out += "{";
    for (std::size_t i = 0; i < subs.size(); ++i) out += (i ? ", " : "") + record_tree(subs[i]);
    out += "}";
  }
  return out;
}
