// The domain monitor on the real network stack: google-fake's loopback address answers, a closed
// loopback port does not; the first answer comes once listening starts, and the reachability
// monitor passes on what the domain monitor finds.
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "support/FakeProcess.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ReachabilityNetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fake_ = std::make_unique<nova::test::FakeProcess>(nova::test::fixture("google-fake-mailbox")); }
  static void TearDownTestSuite() { fake_.reset(); }

  static std::string fake_address() { return fake_->host() + ":" + std::to_string(fake_->port()); }
  static std::string closed_address() { return "127.0.0.1:" + std::to_string(nova::test::closed_loopback_port()); }

  // The monitor's reports after its listening started, until there are `count` of them.
  std::vector<bool> reports(nova::NetworkMonitor& monitor, std::size_t count) {
    std::vector<bool> heard;
    monitor.set_listener([&heard](bool reachable) { heard.push_back(reachable); });
    monitor.start_listening();
    EXPECT_TRUE(nova::run_main_until([&] { return heard.size() >= count; }, std::chrono::seconds(60)));
    monitor.set_listener(nullptr);
    return heard;
  }

  static inline std::unique_ptr<nova::test::FakeProcess> fake_;
};

TEST_F(ReachabilityNetTest, TheLoopbackServiceAnswersAndAClosedPortDoesNot) {
  const struct {
    std::string address;
    bool answers;
  } cases[] = {
      {fake_address(), true},
      {fake_->base_url(), true},
      {closed_address(), false},
      {"http://" + closed_address(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto monitor = nova::NetworkMonitor::for_domain(c.address);
    EXPECT_EQ(reports(*monitor, 1), std::vector<bool>{c.answers});
    EXPECT_EQ(monitor->reachable(), c.answers) << "the answer is kept";
  }
}

TEST_F(ReachabilityNetTest, NothingIsAskedBeforeListeningAndAStartAfterAStopAsksAgain) {
  auto monitor = nova::NetworkMonitor::for_domain(closed_address());
  std::vector<bool> heard;
  monitor->set_listener([&heard](bool reachable) { heard.push_back(reachable); });
  nova::drain_main_queue();
  EXPECT_TRUE(heard.empty());
  monitor->start_listening();
  ASSERT_TRUE(nova::run_main_until([&] { return heard.size() == 1; }, std::chrono::seconds(60)));
  monitor->stop_listening();
  monitor->start_listening();
  ASSERT_TRUE(nova::run_main_until([&] { return heard.size() == 2; }, std::chrono::seconds(60)));
  EXPECT_EQ(heard, (std::vector<bool>{false, false}));
}

class Heard : public VLMReachabilityProtocol {
 public:
  void reachability_changed(bool reachable) override { values.push_back(reachable); }
  std::vector<bool> values;
};

TEST_F(ReachabilityNetTest, ListenersOfAClosedProviderHearItIsUnreachable) {
  VLMReachability reachability(nova::NetworkMonitor::for_domain(closed_address()));
  auto listener = std::make_shared<Heard>();
  reachability.multi_delegate.add(listener);
  reachability.start_listening();
  ASSERT_TRUE(nova::run_main_until([&] { return !listener->values.empty(); }, std::chrono::seconds(60)));
  EXPECT_EQ(listener->values, std::vector<bool>{false});
  EXPECT_FALSE(reachability.reachable());
  reachability.stop_listening();
}

}  // namespace
