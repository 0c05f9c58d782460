#include "App/Boot/VLMBoot.h"

#include "BuildSettings.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Setup/VLMStoreFile.h"

#include <filesystem>

VLMEnvironment VLMBoot::launch_environment() {
  return nova::build::release_build ? VLMEnvironment::prd : VLMEnvironment::pub;
}

std::optional<std::string> VLMBoot::environment_step(VLMEnvironment environment) {
  VLMLogger::shared().setup(environment);
  try {
    VLMConfig::shared().setup(environment, std::string(app_folder_name));
    VLMConfig::shared().read_settings(nova::UserDefaults::standard());
  } catch (const VLMError& error) {
    log_error("Failed VLMConfig: " + error.text());
    VLMLogger::shared().flush();
    return error.text();
  }
  return std::nullopt;
}

void VLMBoot::data_step(std::optional<std::string> name, std::function<void(bool)> continuation) {
  const std::string store_name = name.value_or("Nova");
  log_verbose("VLMBoot_data " + store_name);
  const std::optional<std::string> folder = VLMConfig::shared().app_data_path;
  if (!folder) {
    if (continuation) continuation(false);
    return;
  }
  const std::filesystem::path file = std::filesystem::path(*folder) / (store_name + ".sqlite");
  auto stack = vlm_add_store(file, std::make_shared<nova::secrets::SecretKeyProvider>(), nullptr);
  if (stack) nova::data::Stack::set_default_stack(stack);
  if (continuation) continuation(static_cast<bool>(stack));
}

void VLMBoot::start_async(std::string name, std::function<void(bool)> continuation) {
  nova::DispatchQueue::global(nova::QualityOfService::user_interactive)
      ->async([name = std::move(name), continuation = std::move(continuation)] { data_step(name, continuation); });
}
