#include "App/Boot/VLMBoot.h"

#include "BuildSettings.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMError.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"

VLMEnvironment VLMBoot::launch_environment() {
  return nova::build::release_build ? VLMEnvironment::prd : VLMEnvironment::pub;
}

std::optional<std::string> VLMBoot::environment_step(VLMEnvironment environment) {
  VLMLogger::shared().setup(environment);
  try {
    VLMConfig::shared().setup(environment, std::string(app_folder_name));
  } catch (const VLMError& error) {
    log_error("Failed VLMConfig: " + error.text());
    VLMLogger::shared().flush();
    return error.text();
  }
  return std::nullopt;
}
