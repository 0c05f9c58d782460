// The step of an avatar fetch that saves the pictures the sources found: each as an S by S PNG
// (S = icon_size, the picture stretched to the square) at VLMIconManager::icon_file_path,
// written atomically. A picture smaller than S in either direction is refused. Finishes with
// the flags of the sources whose pictures were saved (VLMSaveIcon); fails with
// operation_error.invalid_input without outcomes, icon_path or icon_extension.
#pragma once

#include "Contacts/Avatars/VLMIconFetch.h"
#include "Contacts/Avatars/VLMSaveIcon.h"
#include "Core/Operations/VLMOperation.h"

#include <filesystem>
#include <optional>
#include <string>

class VLMIconSaveToDiskOperation : public VLMOperation<VLMSaveIcon> {
 public:
  std::optional<VLMIconFetchList> icon_fetches;  // taken from the step before when not set
  double icon_size = 32.0;
  std::optional<std::filesystem::path> icon_path;
  std::optional<std::string> icon_extension;

  void execute() override;

  // At least icon_size pixels wide and high.
  virtual bool is_big_enough(const VLMImage& image) const;
  virtual VLMSaveIcon save_icons(const std::filesystem::path& path, const std::string& extension,
                                 const VLMIconFetchList& fetches) const;
  // Saves one outcome's picture; false (logged, except for an outcome without picture) when it
  // is refused or cannot be written.
  virtual bool save_icon(const std::filesystem::path& path, const std::string& extension,
                         const VLMIconFetch& fetch) const;
};
