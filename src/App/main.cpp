// Nova's process entry.
#include "App/Boot/VLMBoot.h"
#include "BuildSettings.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"

#include <cstdio>
#include <cstring>

namespace {

void report_boot(const VLMConfig& config) {
  std::printf("%s %s: environment step done (run %lld)\n", app_display_title.c_str(),
              std::string(raw_value(*config.environment)).c_str(),
              static_cast<long long>(VLMLogger::shared().log_run));
  std::printf("  application folder %s\n", config.app_path.value_or("").c_str());
  std::printf("  database folder    %s\n", config.app_data_path.value_or("").c_str());
  std::printf("  attachment cache   %s\n", config.app_attach_cache_path.value_or("").c_str());
  std::printf("  log files          %s\n", VLMLogger::shared().log_files_folder().c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  app_display_title = nova::build::display_title;
  VLMEnvironment environment = VLMBoot::launch_environment();
  if (auto failure = VLMBoot::environment_step(environment)) {
    std::fprintf(stderr, "Failed VLMConfig: %s\n", failure->c_str());
    return 1;
  }
  log_custom_event("Launch");
  report_boot(VLMConfig::shared());
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) std::printf("%s %s\n", nova::build::display_title, nova::build::app_short_version);
  }
  VLMLogger::shared().flush();
  return 0;
}
