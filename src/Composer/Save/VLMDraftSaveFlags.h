// What one save of a composer asks for: the flags written into the draft info once the message
// is stored, and whether the upload (update_draft) follows. One request per caller.
#pragma once

#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <cstdint>

struct draft_save_flags {
  std::int16_t delete_local = 0;
  std::int16_t send_archive = 0;
  std::int16_t include_attachments = 0;
  std::int16_t end_editing = 0;
  bool run_update_action = true;

  // The five-second tick.
  static constexpr draft_save_flags auto_save() { return {0, 0, 0, 0, true}; }
  // Closing with "Save", and the forced close of quitting.
  static constexpr draft_save_flags close() { return {1, 0, 1, 1, true}; }
  // The Save Draft command.
  static constexpr draft_save_flags save_command() { return {0, 0, 1, 0, true}; }

  void write_into(VLMLocalMessageInfo& info) const {
    info.delete_local = delete_local;
    info.send_archive = send_archive;
    info.include_attachments = include_attachments;
    info.end_editing = end_editing;
  }
};
