// The action manager's view of the reachability monitor: the monitor's answer, and the reports the
// monitor passes on (its first "reachable" is not) reaching the manager's listeners.
#include "App/Startup/VLMReachabilityActionAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HeardChanges : public VLMActionReachabilityListener {
 public:
  void reachability_changed(bool reachable) override { heard.push_back(reachable); }
  std::vector<bool> heard;
};

TEST(ReachabilityActionAdapter, AnswersAsTheMonitorAndPassesOnWhatTheMonitorReports) {
  auto network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  VLMReachability reachability(network);
  const auto adapter = VLMReachabilityActionAdapter::make(reachability);
  auto listener = std::make_shared<HeardChanges>();
  adapter->add_listener(listener);

  network->set_reachable(true);  // the first report: what everyone assumed at launch
  EXPECT_TRUE(adapter->reachable());
  network->set_reachable(false);
  EXPECT_FALSE(adapter->reachable());
  network->set_reachable(true);
  EXPECT_EQ(listener->heard, (std::vector<bool>{false, true}));

  reachability.set_manager(nullptr);
  EXPECT_FALSE(adapter->reachable());
}

}  // namespace
