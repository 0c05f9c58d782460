/*
 * Runs the two boot steps that the rest of the program depends on. env_step prepares logging,
 * configuration, preferences, appearance and web assets in a fixed order and stops at a
 * configuration failure. data_step then opens the store in the folder the configuration names and
 * publishes it as the default stack, so it must come after env_step. The asset copies live in one
 * process-wide set that has to be installed before env_step to take effect.
 */
#include "App/Boot/VLMBoot.h"

#include "BuildSettings.h"
#include "Core/Caches/VLMFontManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Setup/VLMStoreFile.h"
#include "Toolkit/Appearance/VLMColorManager.h"
#include "Toolkit/Appearance/VLMDarkMode.h"

#include <cstdio>
#include <filesystem>

namespace {

// Stands in for a copy that was not installed; a folder without a value is logged as "(no
// folder)".
VLMBootAssetCopies::Copy skipping_copy(std::string what) {
  return [what = std::move(what)](const std::optional<std::string>& folder) {
    log_info("boot: no " + what + " assets to copy into " + folder.value_or("(no folder)"));
  };
}

VLMBootAssetCopies& installed_asset_copies() {
  // Built on first use, so installing copies does not depend on the order in which static objects
  // are initialised.
  static VLMBootAssetCopies copies;
  return copies;
}

void run_copy(const VLMBootAssetCopies::Copy& copy, const char* what, const std::optional<std::string>& folder) {
  // An empty std::function would throw when called, hence the test before each copy.
  if (copy) {
    copy(folder);
  } else {
    skipping_copy(what)(folder);
  }
}

}  // namespace

VLMEnvironment VLMBoot::launch_environment() {
  return nova::build::release_build ? VLMEnvironment::prd : VLMEnvironment::pub;
}

bool VLMBoot::configuration_step(VLMEnvironment environment, const std::string& name) {
  // The logger comes first so that a configuration failure below can be logged.
  VLMLogger::shared().setup(environment);
  try {
    // Both calls sit in one try block: a VLMError from either ends the step the same way, while
    // other exceptions pass through to the caller.
    VLMConfig::shared().setup(environment, name);
    VLMConfig::shared().read_settings(nova::UserDefaults::standard());
  } catch (const VLMError& error) {
    log_error("Failed VLMConfig: " + error.text() + ".");
    // The caller ends the process after a false answer, so the log is written out before
    // returning.
    VLMLogger::shared().flush();
    std::fprintf(stderr, "Fatal error\n");
    std::fflush(stderr);
    return false;
  }
  return true;
}

bool VLMBoot::env_step(VLMEnvironment environment, const std::string& name) {
  if (!configuration_step(environment, name)) return false;
  const VLMConfig& config = VLMConfig::shared();
  // pref_path is read from the shared configuration, so this works only after configuration_step
  // has succeeded.
  VLMPreferenceData::shared().load(config.pref_path);
  VLMDarkMode::shared().start();
  // The palette follows the appearance object, which has been started just before.
  VLMColorManager::shared().connect(VLMDarkMode::shared());
  VLMFontManager::shared().font_cache.set_count_limit(100);
  const VLMBootAssetCopies& copies = asset_copies();
  run_copy(copies.viewer, "viewer", config.app_render_assets_path);
  run_copy(copies.composer, "composer", config.app_composer_assets_path);
  run_copy(copies.signature, "signature", config.app_signature_assets_path);
  return true;
}

void VLMBoot::install_asset_copies(VLMBootAssetCopies copies) { installed_asset_copies() = std::move(copies); }

const VLMBootAssetCopies& VLMBoot::asset_copies() { return installed_asset_copies(); }

void VLMBoot::data_step(std::optional<std::string> name, DataCompletion continuation) {
  // A missing name becomes "Nova", which gives the file Nova.sqlite in the database folder.
  const std::string store_name = name.value_or("Nova");
  log_verbose("VLMBoot_data " + store_name);
  const std::optional<std::string> folder = VLMConfig::shared().app_data_path;
  if (!folder) {
    if (continuation) continuation(false, std::string("the configuration has no database folder"));
    return;
  }
  const std::filesystem::path file = std::filesystem::path(*folder) / (store_name + ".sqlite");
  std::string failure;
  auto stack = vlm_add_store(file, std::make_shared<nova::secrets::SecretKeyProvider>(), nullptr, {}, &failure);
  // The default stack is set before the continuation runs, so the continuation can already use it.
  // A failed opening leaves the previous default in place.
  if (stack) nova::data::Stack::set_default_stack(stack);
  if (continuation) {
    // The failure text is passed on only when there is no stack; success reports true and no text.
    continuation(static_cast<bool>(stack), stack ? std::nullopt : std::optional<std::string>(failure));
  }
}

void VLMBoot::start_async(std::optional<std::string> name, DataCompletion continuation) {
  // The task owns the name and the continuation, so the caller's copies may go at once. The
  // continuation runs on the global queue's thread, not the main one, and must switch queues
  // itself before it touches widgets.
  nova::DispatchQueue::global(nova::QualityOfService::user_interactive)
      ->async([name = std::move(name), continuation = std::move(continuation)] { data_step(name, continuation); });
}
