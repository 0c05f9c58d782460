/*
 * Copies the folder utility's answers and the thread total into a plain value; a null folder gets
 * a total of 0.
 */
#include "List/Sidebar/VLMFolderLook.h"

#include "Accounts/Palette/VLMFolderColor.h"

VLMFolderLook VLMFolderLook::make(const VLMFolder& folder) {
  VLMFolderLook look;
  look.name = VLMFolderUtility::folder_name(folder);
  look.icon_name = VLMFolderUtility::folder_icon_name(folder);
  look.palette_color = VLMFolderUtility::folder_color(folder);
  look.threads_total = folder ? folder.gmailThreadsTotal() : 0;
  return look;
}
