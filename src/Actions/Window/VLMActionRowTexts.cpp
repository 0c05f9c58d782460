/*
 * Builds the display texts of an action record from its type, state, folders, threads, messages
 * and draft. Title, description and info are worked out independently, each reading the record
 * directly, and vlm_action_row_texts gathers them into one value. Nothing is cached, so a changed
 * record needs a new call.
 */
#include "Actions/Window/VLMActionRowTexts.h"

#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Core/Dates/VLMDateFormatter.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMFolderUtility.h"

namespace {

std::string type_title(const VLMAction& action) {
  return VLMActionUtility::ui_info(vlm_action_type_of(action.action_type()))->name;
}

// The label, then " <name>, " per folder, with the last character of the whole taken off.
std::string folder_list(const std::string& label, const std::vector<VLMFolder>& folders) {
  std::string text = label;
  for (const VLMFolder& folder : folders) text += " " + VLMFolderUtility::folder_name(folder) + ", ";
  // Takes off only the final blank, so the comma stays: "Add:" with folders A and B gives "Add: A,
  // B,", with two blanks between the entries. The label must not be empty if there are no folders,
  // as pop_back needs a character.
  text.pop_back();
  return text;
}

}  // namespace

const char* vlm_action_run_state_name(std::int16_t stored_state) {
  // The stored number is converted first, so an unknown value becomes created before the switch.
  switch (from_raw<vlm_action_run_state>(stored_state).value_or(vlm_action_run_state::created)) {
    case vlm_action_run_state::created: return "created";
    case vlm_action_run_state::running: return "running";
    case vlm_action_run_state::retryng: return "retryng";
    case vlm_action_run_state::done: return "done";
    case vlm_action_run_state::failed: return "failed";
    case vlm_action_run_state::canceled: return "canceled";
  }
  return "created";
}

std::string vlm_action_title(const VLMAction& action) {
  std::string title = type_title(action);
  if (action.action_is_undo() == 1) title += " (Undo)";
  if (action.action_is_redo() == 1) title += " (Redo)";
  const std::vector<VLMAction> subs = action.sub_actions();
  // The check protects the title: without sub-actions pop_back would cut the last letter of the
  // type's name instead of a trailing comma.
  if (!subs.empty()) {
    for (const VLMAction& sub : subs) title += " " + type_title(sub) + ",";
    title.pop_back();
  }
  const std::string error = action.action_error().value_or("");
  // Both conditions are needed: an error text on a record in another state is not shown, and a
  // failed record without text gets no empty "Error:" suffix.
  if (action.action_run_state() == raw_value(vlm_action_run_state::failed) && !error.empty()) {
    title += " - Error: " + error;
  }
  return title;
}

std::optional<std::string> vlm_action_description(const VLMAction& action) {
  for (const VLMThread& thread : action.action_threads()) {
    for (const VLMMessage& message : thread.messages()) {
      // The first subject that is present wins, even an empty one, and it is returned without a
      // type suffix, unlike those of messages and drafts below.
      if (auto subject = message.subject()) return subject;
    }
  }
  for (const VLMMessage& message : action.action_messages()) {
    if (auto subject = message.subject()) return *subject + ", Type: Message";
  }
  if (VLMLocalMessage draft = action.draft()) {
    if (auto subject = draft.subject()) return *subject + ", Type: Draft";
  }
  return std::nullopt;
}

// Each part brings its own leading blank, so absent parts leave no gap. A record without folders,
// with 2 retries, 3 threads and state running begins " Retry: 2 Threads: 3 State: running,".
std::string vlm_action_info(const VLMAction& action, const VLMDateFormatter& date_formatter) {
  std::string info;
  if (const auto added = action.action_folders_add(); !added.empty()) info += folder_list(vlm_localized("Add:"), added);
  if (const auto removed = action.action_folders_remove(); !removed.empty()) {
    info += folder_list(vlm_localized(" Remove:"), removed);
  }
  if (action.action_retry() > 0) info += " Retry: " + std::to_string(action.action_retry());
  if (const std::size_t threads = action.action_threads_count(); threads > 1) {
    info += " Threads: " + std::to_string(threads);
  }
  info += std::string(" State: ") + vlm_action_run_state_name(action.action_run_state()) + ",";
  info += std::string(" Retryable: ") + (action.action_is_retryable() == 1 ? "true" : "false") + ",";
  // Any value other than 0 reads as not running here, whereas the retryable flag above must be
  // exactly 1 to read as true.
  info += std::string(" Run: ") + (action.action_no_run() != 0 ? "false" : "true") + ",";
  if (auto date = action.date()) info += " Date: " + date_formatter.string_from_date(*date);
  return info;
}

VLMActionRowTexts vlm_action_row_texts(const VLMAction& action, const VLMDateFormatter& date_formatter) {
  return {vlm_action_title(action), vlm_action_description(action), vlm_action_info(action, date_formatter)};
}
