// The boot steps of the application's start: the environment step (logging, the configuration
// and its folder tree, the preferences, the appearance and palette, the font cache and the web
// assets of the rendered pages) and the data step (the store).
#pragma once

#include "Core/Config/VLMEnvironment.h"

#include <functional>
#include <optional>
#include <string>

// The three copies of web assets into their render folders. The viewer and the composer fill
// them (the executable installs their copies); until then each logs and skips its folder.
struct VLMBootAssetCopies {
  using Copy = std::function<void(const std::optional<std::string>& folder)>;
  Copy viewer;     // into the configuration's app_render_assets_path
  Copy composer;   // into app_composer_assets_path
  Copy signature;  // into app_signature_assets_path
};

class VLMBoot {
 public:
  // The folder name of Nova's application folder inside the user's data folder.
  static constexpr const char* app_folder_name = "NovaOSX7";

  // The flavour of this build: the release build is prd, every other build pub.
  static VLMEnvironment launch_environment();

  // Logging for the environment, then the configuration with its folder tree. When the
  // configuration fails: logs "Failed VLMConfig: " + the error + ".", writes "Fatal error" on
  // standard error and answers false (the caller ends the process with status 1).
  static bool configuration_step(VLMEnvironment environment, const std::string& name);

  // The whole environment step: configuration_step, then (only when it succeeded) the
  // preferences of pref_path, the appearance (VLMDarkMode), the palette connected to it, the
  // font cache limit of 100 and the three asset copies. Main thread, GTK initialised.
  static bool env_step(VLMEnvironment environment, const std::string& name);

  // Replaces the asset copies (an empty one keeps logging and skipping).
  static void install_asset_copies(VLMBootAssetCopies copies);
  static const VLMBootAssetCopies& asset_copies();

  // The outcome of the data step: whether the store is open, and when not, why.
  using DataCompletion = std::function<void(bool opened, const std::optional<std::string>& failure)>;

  // The data step: opens the store file of the configuration's database folder (made with the
  // model "Nova", migrated when older; its credentials encrypted under the key in the Secret
  // Service), makes it the default data stack and calls `continuation` with the outcome. Without
  // a database folder the continuation gets false and nothing else happens.
  static void data_step(std::optional<std::string> name, DataCompletion continuation);
  // data_step on a global queue of user-interactive quality; returns at once.
  static void start_async(std::optional<std::string> name, DataCompletion continuation);
};
