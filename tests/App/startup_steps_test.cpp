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
