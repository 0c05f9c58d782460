// The reachability monitor over a scripted network: what it answers, which reports reach its
// listeners, and that it holds them weakly.
#include "Core/Network/VLMReachability.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ReachabilityLog : public VLMReachabilityProtocol {
 public:
  void reachability_changed(bool reachable) override { heard.push_back(reachable); }
  std::vector<bool> heard;
};

TEST(Reachability, AnswersWhatItsManagerSaysAndUnreachableWithoutOne) {
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  EXPECT_TRUE(reachability.reachable());
  network->set_reachable(false);
  EXPECT_FALSE(reachability.reachable());
  reachability.set_manager(nullptr);
  EXPECT_FALSE(reachability.reachable());
  EXPECT_FALSE(reachability.manager());
}

// Each case: the manager's reports in order, and what the listeners hear.
TEST(Reachability, AFirstReportOfReachableIsNotPassedOnEveryOtherReportIs) {
  const struct {
    std::vector<bool> reports;
    std::vector<bool> heard;
  } cases[] = {
      {{true, false, true}, {false, true}},
      {{false, true}, {false, true}},
      {{true, true}, {true}},
  };
  for (const auto& c : cases) {
    auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
    VLMReachability reachability(network);
    auto log = std::make_shared<ReachabilityLog>();
    reachability.multi_delegate.add(log);
    for (bool report : c.reports) network->set_reachable(report);
    EXPECT_EQ(log->heard, c.heard);
  }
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
  gone.reset();
  network->set_reachable(false);
  EXPECT_EQ(kept->heard, std::vector<bool>{false});
  EXPECT_EQ(reachability.multi_delegate.count(), 1u);
}

}  // namespace
