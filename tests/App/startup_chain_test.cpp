#include "App/Startup/VLMMinimalStartupDoneOperation.h"
#include "App/Startup/VLMStartupOperation.h"
#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/EventsClient.h"
#include "Platform/System/UserDefaults.h"
#include "Store/StoreFixture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct RecordingStartupDelegate : VLMStartupOperationProtocol {
  int completed = 0;
  std::vector<VLMError> failures;
  void startup_completed() override { ++completed; }
  void startup_failed(const VLMError& error) override { failures.push_back(error); }
};

TEST(StartupChain, WithoutAnAddAccountControllerTheOperationFailsAndNoStepRuns) {
  auto startup = std::make_shared<VLMStartupOperation>();
  auto delegate = std::make_shared<RecordingStartupDelegate>();
  startup->startup_delegate = delegate;
  nova::OperationQueue queue("startup chain test", 1);
  queue.add_operation(startup);
  startup->wait_until_finished();
  ASSERT_TRUE(startup->error());
  EXPECT_EQ(*startup->error(), VLMError(data_error::missing_add_account_view_controller));
  EXPECT_EQ(delegate->completed, 0);
}

TEST(StartupChain, TheMinimalStepTellsTheDelegateTheStartupOperationWasGiven) {
  VLMStartupOperation startup;
  auto delegate = std::make_shared<RecordingStartupDelegate>();
  startup.startup_delegate = delegate;
  auto minimal = std::dynamic_pointer_cast<VLMMinimalStartupDoneOperation>(startup.steps().at(1));
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->startup_delegate.lock(), delegate);
}

// One minimal start-up against a scratch configuration, with the cycle and IDLE on fakes.
class MinimalStartup : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
  }
  void TearDown() override { nova::data::Stack::set_default_stack(nullptr); }

  MinimalStartup()
      : defaults_(scratch_.path() / "defaults.ini"),
        network_(std::make_shared<nova::ScriptedNetworkMonitor>()),
        reachability_(network_),
        clock_(std::make_shared<nova::ManualClock>()),
        accounts_(std::make_shared<VLMAccountManager>(defaults_)),
        cycle_(std::make_shared<VLMAppCycleManager>(VLMAppCycleManager::Services{accounts_, &reachability_, clock_})) {
    VLMIdleManager::Services services;
    services.account_manager = accounts_;
    services.reachability = &reachability_;
    services.clock = clock_;
    idle_ = std::make_shared<VLMIdleManager>(std::move(services));
  }
  ~MinimalStartup() override {
    cycle_->refresh_folder_queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
  }

  std::shared_ptr<VLMMinimalStartupDoneOperation> run(bool icons_folder, bool cache_folder) {
    if (icons_folder) config_.app_icons_path = (scratch_.path() / "icons").string();
    if (cache_folder) config_.app_attach_cache_path = (scratch_.path() / "cache").string();
    auto step = std::make_shared<VLMMinimalStartupDoneOperation>();
    step->cycle = cycle_;
    step->idle = idle_;
    step->accounts = accounts_;
    step->icons = &icons_;
    step->config = &config_;
    step->startup_delegate = delegate_;
    nova::OperationQueue queue("minimal startup test", 1);
    queue.add_operation(step);
    step->wait_until_finished();
    nova::drain_main_queue();
    return step;
  }

  nova::test::ScratchFolder scratch_;
  nova::UserDefaults defaults_;
  std::shared_ptr<nova::ScriptedNetworkMonitor> network_;
  VLMReachability reachability_;
  std::shared_ptr<nova::ManualClock> clock_;
  std::shared_ptr<VLMAccountManager> accounts_;
  std::shared_ptr<VLMAppCycleManager> cycle_;
  std::shared_ptr<VLMIdleManager> idle_;
  VLMIconManager icons_;
  VLMConfig config_;
  std::shared_ptr<RecordingStartupDelegate> delegate_ = std::make_shared<RecordingStartupDelegate>();
};

TEST_F(MinimalStartup, AMissingFolderLeavesTheInterfaceInertAndTheCycleStopped) {
  struct Case {
    bool icons_folder;
    bool cache_folder;
    std::optional<VLMError> error;
    bool icons_active;
  };
  const Case cases[] = {
      {false, true, VLMError(icon_error::missing_path), false},
      {false, false, VLMError(icon_error::missing_path), false},
      {true, false, VLMError(path_error::invalid_path), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.icons_folder) + std::to_string(c.cache_folder));
    config_ = VLMConfig();
    icons_.active = false;
    delegate_->failures.clear();
    auto step = run(c.icons_folder, c.cache_folder);
    EXPECT_EQ(step->error(), c.error);
    EXPECT_EQ(icons_.active.load(), c.icons_active);
    EXPECT_EQ(delegate_->completed, 0);
    ASSERT_EQ(delegate_->failures.size(), 1u);  // shown once
    EXPECT_EQ(delegate_->failures.front(), *c.error);
    EXPECT_FALSE(cycle_->cycle_active());
  }
}

TEST_F(MinimalStartup, WithBothFoldersTheInterfaceGoesLiveAndTheCycleStarts) {
  auto step = run(true, true);
  EXPECT_FALSE(step->error());
  EXPECT_TRUE(icons_.active.load());
  EXPECT_EQ(icons_.icon_path(), scratch_.path() / "icons");
  EXPECT_TRUE(std::filesystem::is_directory(scratch_.path() / "icons" / "Gravatar"));
  EXPECT_EQ(delegate_->completed, 1);
  EXPECT_TRUE(delegate_->failures.empty());
  EXPECT_TRUE(cycle_->cycle_active());
}

TEST_F(MinimalStartup, TheAccountsEventCountsNoAccountAsZeroAndIsSentEvenWhenTheStepFails) {
  const auto& file = nova::EventsClient::shared().file();
  const auto before = std::filesystem::exists(file) ? nova::test::read_file(file).size() : 0;
  auto& config = VLMConfig::shared();
  const auto saved = config.app_version;
  config.app_version = "7.1";
  run(false, false);
  config.app_version = saved;
  const std::string events = nova::test::read_file(file).substr(before);
  EXPECT_NE(events.find(R"("name":"7.1] accounts_0")"), std::string::npos) << events;
}

}  // namespace
