// What a screen reader announces of the list's selected row: its sender and subject as the label,
// its date and its unread and starred states as the description. The list is drawn in layers,
// so its one widget carries these for the row that has the selection.
#pragma once

#include "List/MessageList/VLMMessageRowLook.h"

#include <string>

struct VLMMessageRowAnnouncement {
  std::string label;
  std::string description;

  // The row's texts as the cell shows them, its date as the list writes it at `now`.
  static VLMMessageRowAnnouncement of(const VLMMessageRowLook& look, VLMMessageRowLook::Date now);
};
