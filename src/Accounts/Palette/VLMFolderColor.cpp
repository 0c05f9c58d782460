/*
 * Turns a folder's stored colour text into the shared palette's entry by looking it up as a map
 * key; null means some step found nothing.
 */
#include "Accounts/Palette/VLMFolderColor.h"

VLMGmailPalette::Entry VLMFolderUtility::folder_color(const VLMFolder& folder) {
  if (!folder) return nullptr;
  const std::optional<std::string> hex = folder.folder_color();
  if (!hex) return nullptr;
  VLMGmailPalette& palette = VLMGmailPalette::shared();
  if (!palette.my_gmail_label_colors_map) palette.load_colors();
  const auto& map = *palette.my_gmail_label_colors_map;
  const auto found = map.find(*hex);
  return found == map.end() ? nullptr : found->second;
}
