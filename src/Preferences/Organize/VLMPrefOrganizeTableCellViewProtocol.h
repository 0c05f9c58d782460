// What a row of the Organize table asks of its table when the user edits the row's folder.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Accounts/Palette/VLMGmailPalette.h"

#include <cstdint>
#include <string>

class VLMPrefOrganizeTableCellViewProtocol {
 public:
  virtual ~VLMPrefOrganizeTableCellViewProtocol() = default;
  virtual void change_folder_color(const VLMFolderRef& folder, const VLMGmailPalette::Entry& color) = 0;
  virtual void change_folder_visibility(const VLMFolderRef& folder, std::int16_t value) = 0;
  virtual void rename_folder(const VLMFolderRef& folder, const std::string& name) = 0;
};
