// Nova's process entry. One Nova runs per desktop session: a second launch hands its files and
// URLs to the running one, which brings its main window forward (files become the attachments
// of a new message), and ends at once. The running
// one launches (VLMAppDelegate::launch) and goes on until it is quit.
//   nova [--headless-demo] [--screenshot FILE] [--startup-report] [FILE|URL ...]
//     --headless-demo    no one is at the screen: once the start-up and the first sync have
//                        been reported, or the store's error has been shown, the main window is
//                        pictured into FILE (the welcome sheet into FILE's name + "-welcome")
//                        and Nova ends
//     --startup-report   prints the time to the main window's first frame and, once the
//                        start-up is done, the peak memory; then ends (a launch handed to
//                        a running Nova says so instead, and ends with status 1)
//   nova --action NAME  runs the application action NAME (refresh-inboxes, compose-new-message,
//                       show-main-window: the desktop entry's actions) in the running Nova,
//                       launching one first when none runs
//   nova --check-environment    the logging and configuration alone: reports the folders and ends
//   nova --version
#include "Actions/Manager/VLMActionManager.h"
#include "App/Boot/VLMBoot.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Demo/VLMHeadlessDemo.h"
#include "App/Demo/VLMStartupReport.h"
#include "App/Interface/VLMInterface.h"
#include "App/Main/VLMMainPaneFactories.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "App/Quit/VLMProcessExit.h"
#include "BuildSettings.h"
#include "Composer/Banner/OVLComposerSendingViewController.h"
#include "Composer/Editor/VLMComposerEditorPaneFactory.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"
#include "Drafts/Operations/VLMDraftOperationsInstall.h"
#include "List/InboxZero/VLMInboxZeroImageManager.h"
#include "List/MessageList/VLMMessageListPane.h"
#include "List/Search/VLMSearchFieldViewController.h"
#include "List/Search/VLMSearchOperationMaker.h"
#include "List/Sidebar/VLMFolderViewController.h"
#include "Platform/System/GioDefaults.h"
#include "Platform/System/HeapPolicy.h"
#include "Platform/System/SoftwareDrawing.h"
#include "Platform/UI/Resources.h"
#include "Preferences/Panes/VLMPrefSupportViewController.h"
#include "Preferences/Panes/VLMSupportPage.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Print/VLMPrintFactory.h"

#include <giomm/dbusconnection.h>
#include <giomm/file.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  VLMDemoOptions demo;
  bool check_environment = false;
  bool version = false;
  // An application action to run (the desktop entry's actions).
  std::string action;
  // The program's name, then the files and URLs to open.
  std::vector<char*> open_arguments;
};

Options read_options(int argc, char** argv) {
  Options options;
  options.open_arguments.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) options.version = true;
    else if (std::strcmp(argv[i], "--headless-demo") == 0) options.demo.headless_demo = true;
    else if (std::strcmp(argv[i], "--startup-report") == 0) options.demo.startup_report = true;
    else if (std::strcmp(argv[i], "--check-environment") == 0) options.check_environment = true;
    else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) options.demo.screenshot = argv[++i];
    else if (std::strcmp(argv[i], "--action") == 0 && i + 1 < argc) options.action = argv[++i];
    else if (argv[i][0] != '-') options.open_arguments.push_back(argv[i]);
    else std::fprintf(stderr, "nova: unknown option %s\n", argv[i]);
  }
  options.open_arguments.push_back(nullptr);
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

// What the executable plugs into the launch: the parts the application shell does not link.
void install_launch_parts(const Glib::RefPtr<Gtk::Application>& app, const std::shared_ptr<VLMAppDelegate>& delegate) {
  VLMBoot::install_asset_copies({
      .viewer = [](const auto& folder) { VLMHtmlManager::shared().mac_copy_resources(folder); },
      .composer = [](const auto& folder) { VLMHtmlManager::shared().copy_mac_composer_resources(folder); },
      .signature = [](const auto& folder) { VLMHtmlManager::shared().copy_mac_signature_resources(folder); },
  });
  // The draft records (find, get, create, update, delete) and the send's upload step.
  vlm_install_draft_operations();
  VLMActionManager::shared().set_search_operation_factory(std::make_shared<VLMSearchOperationMaker>());
  VLMComposerMacManager::install();
  // Composers write in the web editor.
  nova::composer::install_editor_pane_factory();
  // The list's sending banner shows the subject of the message being sent.
  vlm_install_sending_banner_factory([] { return std::make_shared<OVLComposerSendingViewController>(); });
  nova::app::install_main_pane_factories({
      .sidebar = [] { return VLMFolderViewController::make(); },
      .list = [] { return VLMMessageListPane::make(); },
      .viewer =
          [](const auto& list) {
            auto viewer = std::make_shared<VLMDetailFullWebViewController>();
            viewer->detail_delegatex = list;
            // The demo's picture waits for the first thread's page.
            viewer->on_page_loaded = [](VLMDetailWKWebView& page) {
              if (page.page_url().ends_with("/body.html")) VLMHeadlessDemo::note_page_shown();
            };
            return viewer;
          },
      .search_box = [] { return VLMSearchFieldViewController::make(); },
  });
  // Printing opens its dialog on the window in front (the main window).
  VLMInterface::shared()->printer =
      std::make_shared<VLMPrintFactory>([app]() -> Gtk::Window* { return app->get_active_window(); });
  VLMAppDelegate::install_launch_hooks({
      .menu_setup = [app, weak = std::weak_ptr<VLMAppDelegate>(delegate)](Gtk::Application&) {
            const auto& menu = VLMAppMenu::shared();
            menu->open_support = [] { VLMPrefSupportViewController::show_window(); };
            menu->support_configured = [] { return VLMSupportPage::configured_url().has_value(); };
            if (auto owner = weak.lock()) VLMAppMenu::setup(app, owner, *VLMInterface::shared());
          },
      .prepare_inbox_zero = [] { vlm_prepare_inbox_zero(); },
  });
}

}  // namespace

// The threads share a few heaps: most of Nova's worker threads allocate little, and a heap of
// each one's own would keep its freed pages apart from every other's.
constexpr int heap_arenas = 4;

int main(int argc, char** argv) {
  nova::limit_heap_arenas(heap_arenas);
  // Before GTK starts: on a machine without a graphics device the window process draws without GL.
  const bool software_drawing = !nova::draw_without_gl_when_no_graphics_device().empty();
  Options options = read_options(argc, argv);
  if (options.version) {
    std::printf("%s %s\n", nova::build::display_title, nova::build::app_short_version);
    return 0;
  }
  app_display_title = nova::build::display_title;
  if (options.check_environment) {
    if (!VLMBoot::configuration_step(VLMBoot::launch_environment(), VLMBoot::app_folder_name)) return 1;
    report_environment(VLMConfig::shared());
    VLMLogger::shared().flush();
    return 0;
  }

  // Before any worker thread asks GIO for one of its defaults.
  nova::make_gio_defaults();
  auto app = Gtk::Application::create(nova::build::app_id, Gio::Application::Flags::HANDLES_OPEN);
  auto delegate = std::make_shared<VLMAppDelegate>();
  std::shared_ptr<VLMHeadlessDemo> demo;
  bool launched = false;
  int status = 0;

  // The first activation or opening launches; every later one (a second launch's included)
  // brings the main window forward.
  auto activate = [&] {
    if (launched) {
      delegate->application_activated();
      std::printf("main window brought forward\n");
      std::fflush(stdout);
      return;
    }
    launched = true;
    app->hold();
    // A signal that asks Nova to end takes the quit path: drafts saved, the store closed.
    delegate->watch_termination_signals();
    nova::ui::register_resources();
    install_launch_parts(app, delegate);
    vlm_set_application_window_manager(delegate);
    demo = std::make_shared<VLMHeadlessDemo>(delegate, options.demo);
    demo->start_watching();
    const bool went_on = delegate->launch(app, [&, weak = std::weak_ptr<VLMHeadlessDemo>(demo)](bool started) {
      if (!started) status = 1;
      // The start-up's passing reads (the store's opening, the reset of pending work) leave
      // much freed memory amid the heap: its pages go back to the system.
      nova::release_free_heap_memory();
      if (auto shown = weak.lock()) shown->startup_done(started);
    });
    if (!went_on) {
      status = 1;
      app->release();
      app->quit();
      return;
    }
    if (software_drawing) log_info("no graphics device: drawing without GL");
    demo->window_shown();
    app->release();
  };
  app->signal_activate().connect(activate);
  // The session manager asks before the session ends (set before the application registers).
  delegate->watch_session_end(*app);
  if (!options.action.empty()) {
    // A running Nova runs the action; without one this process launches and then runs it.
    if (!app->register_application()) return 1;
    if (app->is_remote()) {
      app->activate_action(options.action);
      if (auto connection = app->get_dbus_connection()) connection->flush_sync();
      return 0;
    }
    // run() activates (launches) first; the action follows once the main loop turns.
    Glib::signal_idle().connect_once([&] {
      if (app->has_action(options.action)) app->activate_action(options.action);
    });
  }
  app->signal_open().connect([&](const std::vector<Glib::RefPtr<Gio::File>>& files, const Glib::ustring&) {
    activate();
    log_info("open " + std::to_string(files.size()) + " files or links");
    std::printf("handed over: %zu files or links\n", files.size());
    std::fflush(stdout);
    std::vector<std::string> urls;
    for (const auto& file : files) urls.push_back(file->get_uri());
    delegate->open_urls(urls);
  });
  // Only the process that holds the session's application name starts up.
  bool primary = false;
  app->signal_startup().connect([&] { primary = true; });
  const int run_status = app->run(static_cast<int>(options.open_arguments.size()) - 1, options.open_arguments.data());
  if (options.demo.startup_report && !primary) {
    // This process only handed its launch to the Nova already running in the session: it has
    // no start-up of its own to report.
    std::printf("startup-report none: a Nova runs already in this session\n");
    std::fflush(stdout);
    return 1;
  }
  // Worker threads may still be at work: the process ends without static destructors.
  vlm_exit_process(status != 0 ? status : run_status);
}
