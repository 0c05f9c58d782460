// Where the caret waits when a composer opens: in the body for an answer or a forward (the
// recipients are there already, or are chosen after the words); any other composer starts in
// the to field while that is empty.
#pragma once

#include "Store/Enums/VLMStoredEnums.h"

inline bool vlm_composer_starts_in_body(composer_type type) {
  return type == composer_type::reply || type == composer_type::reply_all || type == composer_type::forward;
}
