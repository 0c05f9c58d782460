// Nova's process entry: the environment step, the application with its service settings, the
// data step and the start-up operation. Until the main window exists Nova reports the start-up
// and the first sync on standard output and ends once both are done and no window is left on
// screen.
//   nova [--headless-demo] [--screenshot FILE]
//   nova --check-environment    the environment step alone: reports the folders and ends
//   nova --version
#include "App/Boot/VLMBoot.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Demo/VLMStartupReport.h"
#include "BuildSettings.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/UI/Resources.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"

#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct Options {
  bool headless_demo = false;
  bool check_environment = false;
  bool version = false;
  std::optional<std::string> screenshot;
};

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) options.version = true;
    else if (std::strcmp(argv[i], "--headless-demo") == 0) options.headless_demo = true;
    else if (std::strcmp(argv[i], "--check-environment") == 0) options.check_environment = true;
    else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) options.screenshot = argv[++i];
  }
  return options;
}

void report_environment(const VLMConfig& config) {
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
  const Options options = read_options(argc, argv);
  if (options.version) {
    std::printf("%s %s\n", nova::build::display_title, nova::build::app_short_version);
    return 0;
  }
  app_display_title = nova::build::display_title;
  VLMEnvironment environment = VLMBoot::launch_environment();
  if (auto failure = VLMBoot::environment_step(environment)) {
    std::fprintf(stderr, "Failed VLMConfig: %s\n", failure->c_str());
    return 1;
  }
  log_custom_event("Launch");
  report_environment(VLMConfig::shared());
  if (options.check_environment) {
    VLMLogger::shared().flush();
    return 0;
  }

  auto app = Gtk::Application::create(nova::build::app_id, Gio::Application::Flags::NON_UNIQUE);
  auto delegate = std::make_shared<VLMAppDelegate>();
  std::shared_ptr<VLMStartupReport> report;
  int status = 0;
  app->signal_activate().connect([&] {
    app->hold();
    nova::ui::register_resources();
    vlm_set_application_window_manager(delegate);
    VLMAppDelegate::setup_services();
    report = std::make_shared<VLMStartupReport>(delegate, options.headless_demo,
                                                options.screenshot ? std::optional<std::filesystem::path>(*options.screenshot)
                                                                   : std::nullopt);
    report->start();
    delegate->launch([&](bool started) {
      if (!started) {
        std::fprintf(stderr, "the store could not be opened (see the log)\n");
        status = 1;
      } else {
        std::printf("start-up done: %s\n", VLMStartupReport::selection_line(*VLMAccountManager::shared()).c_str());
      }
      std::fflush(stdout);
      // Ends once nothing is left on screen (an alert about a failed start-up stays until read)
      // and, after a start-up, the first sync has been reported.
      Glib::signal_timeout().connect(
          [&, started] {
            if (started && !report->sync_reported()) return true;
            for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
              if (window->get_visible()) return true;
            }
            app->release();
            app->quit();
            return false;
          },
          200);
    });
  });
  const int run_status = app->run(1, argv);
  VLMLogger::shared().flush();
  return status != 0 ? status : run_status;
}
