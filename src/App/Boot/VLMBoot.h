// The boot steps of the application's start.
#pragma once

#include "Core/Config/VLMEnvironment.h"

#include <optional>
#include <string>

class VLMBoot {
 public:
  // The folder name of Nova's application folder inside the user's data folder.
  static constexpr const char* app_folder_name = "NovaOSX7";

  // The flavour of this build: the release build is prd, every other build pub.
  static VLMEnvironment launch_environment();

  // Logging for the environment, then the configuration and its folder tree. Returns the
  // configuration's error text when that fails (the caller ends the process), else nothing.
  static std::optional<std::string> environment_step(VLMEnvironment environment);
};
