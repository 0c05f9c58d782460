// The boot steps of the application's start.
#pragma once

#include "Core/Config/VLMEnvironment.h"

#include <functional>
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

  // The data step: opens the store file of the configuration's database folder (made with the
  // model "Nova", migrated when older; its credentials encrypted under the key in the Secret
  // Service), makes it the default data stack and calls `continuation` with the outcome. Without
  // a database folder the continuation gets false and nothing else happens.
  static void data_step(std::optional<std::string> name, std::function<void(bool)> continuation);
  // data_step on a global queue of user-interactive quality; returns at once.
  static void start_async(std::string name, std::function<void(bool)> continuation);
};
