// The palette colour of a folder: the half of the folder utility that needs the label palette,
// which lives here, above the store. Main thread only, like the palette.
#pragma once

#include "Accounts/Palette/VLMGmailPalette.h"
#include "Store/Folders/VLMFolderUtility.h"

namespace VLMFolderUtility {

// The shared palette's entry whose hex is exactly the folder's text colour `folder_color` (case
// and "#" included; the background colour is never looked at), or null: also for a null folder
// and a folder without a colour. Fills the palette first when it has not been loaded yet.
VLMGmailPalette::Entry folder_color(const VLMFolder& folder);

}  // namespace VLMFolderUtility
