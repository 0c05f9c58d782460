// A process with the real delegate, store and rolling log file and one composer stand-in open,
// for the tests that end it by a signal. It prints "ready" once the stand-in shows, then runs
// until the quit path ends it.
//   quit_signal_child STORE_FILE LOG_FOLDER
#include "ComposerStandIn.h"
#include "Actions/Manager/VLMActionManager.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Main/VLMMainWindow.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Network/VLMReachability.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Store/Selection/VLMPublishedFolder.h"
#include "Store/Setup/VLMStoreFile.h"
#include "guisupport/GuiTest.h"

#include <glibmm/main.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3 || !nova::test::gtk_ready()) return 2;
  VLMLogger::shared().setup(VLMEnvironment::pub, nullptr, argv[2]);
  log_info("quit child started");
  nova::data::StoreKey key;
  key.fill(0x5A);
  auto stack = vlm_add_store(argv[1], std::make_shared<nova::data::FixedKeyProvider>(key), {});
  if (!stack) return 3;
  nova::data::Stack::set_default_stack(stack);
  stack.reset();

  auto loop = Glib::MainLoop::create();
  VLMActionManager actions(VLMPublishedFolder::shared(), [] { return VLMActionManager::ThreadRefs{}; });
  VLMReachability reachability{std::make_shared<nova::ScriptedNetworkMonitor>()};
  auto delegate = std::make_shared<VLMAppDelegate>();
  delegate->window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
  delegate->window->present();
  delegate->post_load_targets.reachability = &reachability;
  delegate->quit_targets.actions = &actions;
  delegate->quit_targets.exit = [loop] { loop->quit(); };
  delegate->watch_termination_signals();
  auto composer = nova::test::ComposerStandIn::open("draft kept through the signal");
  Glib::signal_idle().connect_once([] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  loop->run();
  std::printf("ended: %d saves\n", composer->saves);
  return 0;
}
