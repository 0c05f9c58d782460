// The reachability monitor over a scripted network: what it answers, its listening, which
// reports reach its listeners (and the log), and that it holds them weakly.
#include "Core/Network/VLMReachability.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ReachabilityLog : public VLMReachabilityProtocol {
 public:
  void reachability_changed(bool reachable) override { heard.push_back(reachable); }
  std::vector<bool> heard;
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Reachability, AnswersWhatItsManagerSaysAndUnreachableWithoutOne) {
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  EXPECT_TRUE(reachability.reachable());
  network->set_reachable(false);
  EXPECT_FALSE(reachability.reachable());
  reachability.set_manager(nullptr);
  EXPECT_FALSE(reachability.reachable());
  EXPECT_FALSE(reachability.manager());
  reachability.start_listening();  // without a manager: listening, the domain unreachable
  EXPECT_TRUE(reachability.listening());
  EXPECT_FALSE(reachability.was_reachable());
}

// Each case: whether the domain is reachable when listening starts, the manager's reports from
// then on, and what every listener hears.
TEST(Reachability, OnlyAFirstReportConfirmingAReachableStartIsSwallowed) {
  const struct {
    const char* name;
    bool reachable_at_start;
    std::vector<bool> reports;
    std::vector<bool> heard;
  } cases[] = {
      {"reachable start, confirmed, then lost and back", true, {true, false, true}, {false, true}},
      {"unreachable start: its first report is news", false, {false, true}, {false, true}},
      {"reachable start, lost before the confirmation, then back", true, {false, true}, {false, true}},
      {"reachable start, confirmed twice", true, {true, true}, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nova::test::LogCapture log;
    auto network = std::make_shared<nova::ScriptedNetworkMonitor>(c.reachable_at_start);
    VLMReachability reachability(network);
    auto first = std::make_shared<ReachabilityLog>();
    auto second = std::make_shared<ReachabilityLog>();
    reachability.multi_delegate.add(first);
    reachability.multi_delegate.add(second);
    reachability.start_listening();
    EXPECT_EQ(reachability.was_reachable(), c.reachable_at_start);
    for (bool report : c.reports) network->set_reachable(report);
    EXPECT_EQ(first->heard, c.heard);
    EXPECT_EQ(second->heard, c.heard);
    EXPECT_FALSE(reachability.first());
    const std::string lines = log.text();
    EXPECT_EQ(occurrences(lines, "Network Status Changed: "), c.heard.size()) << lines;
  }
}

TEST(Reachability, TheNextReportOfAReachableStartIsLoggedAndHeardAsUnreachable) {
  nova::test::LogCapture log;
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  auto listener = std::make_shared<ReachabilityLog>();
  reachability.multi_delegate.add(listener);
  reachability.start_listening();
  network->set_reachable(true);
  EXPECT_EQ(log.text().find("Network Status Changed"), std::string::npos);
  EXPECT_TRUE(listener->heard.empty());
  network->set_reachable(false);
  EXPECT_NE(log.text().find("Network Status Changed: not reachable"), std::string::npos);
  EXPECT_EQ(listener->heard, std::vector<bool>{false});
}

TEST(Reachability, AfterASleepAndWakeWhileReachableTheFirstReportIsHeard) {
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  auto listener = std::make_shared<ReachabilityLog>();
  reachability.multi_delegate.add(listener);
  reachability.start_listening();
  network->set_reachable(true);  // swallowed, once per process
  reachability.stop_listening();
  reachability.start_listening();
  network->set_reachable(true);
  EXPECT_EQ(listener->heard, std::vector<bool>{true});
}

TEST(Reachability, StartsAndStopsReachTheManagerOnceEachAndTheAppHandlersLeaveListeningAlone) {
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  reachability.start_listening();
  reachability.start_listening();
  EXPECT_EQ(network->starts(), 1);
  EXPECT_TRUE(network->is_listening());
  reachability.stop_listening();
  reachability.stop_listening();
  EXPECT_EQ(network->stops(), 1);
  EXPECT_FALSE(reachability.listening());

  reachability.start_listening();
  reachability.appMovedToBackground();
  EXPECT_FALSE(network->is_listening());
  EXPECT_TRUE(reachability.listening());
  reachability.appMovedToForeground();
  EXPECT_TRUE(network->is_listening());
  EXPECT_EQ(network->starts(), 3);
  EXPECT_EQ(network->stops(), 2);
}

TEST(Reachability, ANewManagersFirstReportCountsAsFirstAgainAndTheOldOneIsNoLongerHeard) {
  auto first = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(first);
  auto log = std::make_shared<ReachabilityLog>();
  reachability.multi_delegate.add(log);
  first->set_reachable(false);
  auto second = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  reachability.set_manager(second);
  first->set_reachable(true);
  second->set_reachable(true);
  second->set_reachable(false);
  EXPECT_EQ(log->heard, (std::vector<bool>{false, false}));
}

TEST(Reachability, AListenerThatWentAwayIsNotCalled) {
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  auto kept = std::make_shared<ReachabilityLog>();
  auto gone = std::make_shared<ReachabilityLog>();
  reachability.multi_delegate.add(kept);
  reachability.multi_delegate.add(gone);
  reachability.start_listening();
  gone.reset();
  network->set_reachable(false);
  EXPECT_EQ(kept->heard, std::vector<bool>{false});
  EXPECT_EQ(reachability.multi_delegate.count(), 1u);
}

}  // namespace
