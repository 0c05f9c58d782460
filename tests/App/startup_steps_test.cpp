#include "App/Startup/VLMMinimalStartupDoneOperation.h"
#include "App/Startup/VLMStartupOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupSteps, TheImportOfTheAddressBookIsTheLastStepAndRunsWhateverCameBefore) {
  VLMStartupOperation startup;
  EXPECT_TRUE(startup.import_contacts);
  const VLMOperationList steps = startup.steps();
  ASSERT_EQ(steps.size(), 4u);
  auto import = std::dynamic_pointer_cast<VLMContactImportOperation>(steps.back());
  ASSERT_TRUE(import);
  EXPECT_FALSE(import->force);
  EXPECT_EQ(import->contact_key, "import_contacts");
  EXPECT_EQ(import->enlapsed_seconds, 3600.0);
  EXPECT_FALSE(import->cancel_interrupt_chain);
  EXPECT_FALSE(import->error_interrupt_chain);
  EXPECT_FALSE(import->propagate_error_to_parent);

  startup.import_contacts = false;
  const VLMOperationList without = startup.steps();
  EXPECT_EQ(without.size(), 3u);
  for (const VLMOperationPtr& step : without) EXPECT_FALSE(std::dynamic_pointer_cast<VLMContactImportOperation>(step));
}

}  // namespace

namespace {

TEST(StartupSteps, TheRefreshCycleStartsRightAfterTheAccountManagersSetUpWhateverHappenedToIt) {
  const VLMOperationList steps = VLMStartupOperation().steps();
  ASSERT_GE(steps.size(), 2u);
  auto cycle = std::dynamic_pointer_cast<VLMMinimalStartupDoneOperation>(steps[1]);
  ASSERT_TRUE(cycle);
  EXPECT_FALSE(cycle->cancel_interrupt_chain);
  EXPECT_FALSE(cycle->error_interrupt_chain);
  EXPECT_FALSE(cycle->propagate_error_to_parent);
}

}  // namespace

#include "Accounts/Manager/VLMAccountManager.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Sync/Idle/VLMIdleManager.h"
#include "Store/StoreFixture.h"
#include "support/TestFolders.h"

namespace {

// The minimal step counts the accounts in the default store.
class StartupStepsStore : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
  }
  void TearDown() override { nova::data::Stack::set_default_stack(nullptr); }
};

TEST_F(StartupStepsStore, MinimalStartupDoneStartsTheRefreshCycleAndThenTheIdleManager) {
  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults(scratch.path() / "defaults.ini");
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability(network);
  auto clock = std::make_shared<nova::ManualClock>();
  auto accounts = std::make_shared<VLMAccountManager>(defaults);
  auto cycle = std::make_shared<VLMAppCycleManager>(VLMAppCycleManager::Services{accounts, &reachability, clock});
  VLMIdleManager::Services services;
  services.account_manager = accounts;
  services.reachability = &reachability;
  services.clock = clock;
  auto idle = std::make_shared<VLMIdleManager>(std::move(services));

  VLMIconManager icons;
  VLMConfig config;
  config.app_icons_path = (scratch.path() / "icons").string();
  config.app_attach_cache_path = (scratch.path() / "cache").string();
  auto step = std::make_shared<VLMMinimalStartupDoneOperation>();
  step->cycle = cycle;
  step->idle = idle;
  step->accounts = accounts;
  step->icons = &icons;
  step->config = &config;
  nova::OperationQueue queue("startup test", 1);
  queue.add_operation(step);
  step->wait_until_finished();
  EXPECT_FALSE(step->error());
  nova::drain_main_queue();

  EXPECT_TRUE(cycle->cycle_active());
  EXPECT_FALSE(idle->has_idle_timer());
  network->set_reachable(false);  // the IDLE manager listens to the reachability now
  EXPECT_TRUE(idle->has_idle_timer());
  clock->advance(VLMIdleManager::timer_start_delay);
  nova::drain_main_queue();
  EXPECT_TRUE(idle->idle_timer().is_running());

  cycle->refresh_folder_queue.wait_until_all_operations_are_finished();
  nova::drain_main_queue();
}

}  // namespace
