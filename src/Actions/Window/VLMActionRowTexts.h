// The three lines the actions window shows for one stored action record:
//   title        the type's title, " (Undo)" and " (Redo)" for undo and redo records, the titles
//                of the sub-actions (each after a blank, separated by commas), and
//                " - Error: " with the error text of a failed record that has one;
//   description  the subject of one of its threads' messages, else of one of its messages
//                (", Type: Message" after it), else of its draft (", Type: Draft"); none when
//                none of them has a subject;
//   info         the folders added and removed, the retries, the thread count above one, the
//                run state, whether it is retryable and may run, and its date.
// Read inside a store transaction.
#pragma once

#include "Store/Entities/VLMEntities.h"

#include <optional>
#include <string>

class VLMDateFormatter;

struct VLMActionRowTexts {
  std::string title;
  std::optional<std::string> description;
  std::string info;
};

// The names of the run states as the window writes them (a stored value outside them reads as
// created).
const char* vlm_action_run_state_name(std::int16_t stored_state);

std::string vlm_action_title(const VLMAction& action);
std::optional<std::string> vlm_action_description(const VLMAction& action);
std::string vlm_action_info(const VLMAction& action, const VLMDateFormatter& date_formatter);
VLMActionRowTexts vlm_action_row_texts(const VLMAction& action, const VLMDateFormatter& date_formatter);
