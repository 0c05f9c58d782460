// What a sidebar folder row shows of a folder: its display name, the name of its icon image,
// its entry in the Gmail label palette (none without one) and its thread total. Store objects
// are read only inside a transaction, so the sidebar's table hands its rows this value, made
// from the folder inside the read that lists it.
#pragma once

#include "Accounts/Palette/VLMGmailPalette.h"
#include "Store/Entities/VLMEntities.h"

#include <cstdint>
#include <string>

struct VLMFolderLook {
  std::string name;
  std::string icon_name;
  VLMGmailPalette::Entry palette_color;
  std::int64_t threads_total = 0;

  // Reads the folder through the folder utility (inside its transaction; main thread, like the
  // palette).
  static VLMFolderLook make(const VLMFolder& folder);
};
