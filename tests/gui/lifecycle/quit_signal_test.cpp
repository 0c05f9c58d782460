// A process with a composer open, ended by SIGTERM or SIGHUP: the composer saves its draft
// without a question, the store is drained and closed, the process exits 0, and every log line
// written before the signal is in the rolling log file.
#include "ComposerStandIn.h"
#include "NovaChild.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/TestFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using ::testing::HasSubstr;
using namespace nova::test;

namespace {

class QuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignal, AComposerOpenWhenTheSignalComesHasItsDraftInTheStoreAndTheLogInTheFile) {
  ScratchFolder folder;
  const std::filesystem::path store = folder.path() / "NovaOSX.sqlite";
  const std::filesystem::path logs = folder.path() / "Logs";
  NovaChild child(QUIT_SIGNAL_CHILD, {store.string(), logs.string()}, {});
  ASSERT_TRUE(child.wait_for("ready")) << child.output();
  child.send_signal(GetParam());
  EXPECT_EQ(child.wait_exit(), 0) << child.output();
  EXPECT_THAT(child.output(), HasSubstr("ended: 1 saves"));

  nova::data::StoreKey key;
  key.fill(0x5A);
  auto reopened = vlm_open_store_stack(store, std::make_shared<nova::data::FixedKeyProvider>(key));
  EXPECT_THAT(stored_draft_texts(reopened), ::testing::Contains("draft kept through the signal"));

  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) log += read_file(entry.path());
  EXPECT_THAT(log, HasSubstr("quit child started"));
  EXPECT_THAT(log, HasSubstr("Successfully added sqlite store"));
  EXPECT_THAT(log, HasSubstr("quit: store closed"));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGHUP"; });

}  // namespace
