// One avatar lookup: what the manager asks, and what it is answered.
#pragma once

#include "Core/Caches/VLMImage.h"
#include "Core/Errors/VLMError.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class VLMPersonModuleIcon;

struct VLMGetIconInfo {
  std::optional<std::string> mail;       // normalised
  std::optional<std::string> user_name;  // normalised; may be empty
  double icon_size = 32.0;
  std::optional<std::filesystem::path> icon_path;  // the icon folder
  std::optional<std::string> icon_extension;       // "png"
  std::shared_ptr<VLMPersonModuleIcon> person_module;
  std::optional<std::filesystem::path> gmail_path;  // the icon folder's "Gmail"
  bool bw = false;  // the monochrome variant
};

struct VLMGetIconResult {
  std::string ir_mail;               // the normalised mail the answer is for
  std::optional<VLMError> ir_error;  // set by the manager for a lookup that failed
  std::shared_ptr<const VLMImage> ir_image;
  // No source has a saved picture, so the image (if any) is an initials avatar.
  bool ir_person = false;
  std::optional<std::filesystem::path> ir_path;  // the file the image was read from
};

using VLMGetIconInfoPtr = std::shared_ptr<const VLMGetIconInfo>;
using VLMGetIconResultPtr = std::shared_ptr<VLMGetIconResult>;
