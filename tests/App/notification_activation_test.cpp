// A click on a new-mail notification: which command it runs and that it is withdrawn.
#include "App/Delegate/VLMNotificationActivation.h"
#include "Platform/System/UserNotifier.h"

#include <gtest/gtest.h>

namespace {

// Records only the withdrawn ids; the other calls do nothing, so no real notification is touched.
class ClickRecordingNotifier : public nova::UserNotifier {
 public:
  void deliver(const nova::UserNotification&) override {}
  void withdraw(const std::string& id) override { withdrawn.push_back(id); }
  void set_badge(const std::optional<std::string>&) override {}
  void set_activation_handler(ActivationHandler) override {}
  std::vector<std::string> withdrawn;
};

TEST(NotificationActivation, EachClickRunsItsShowSelectAndIsWithdrawn) {
  auto notifier = std::make_shared<ClickRecordingNotifier>();
  // The installed notifier is shared by the whole process, so the test ends by installing null in
  // its place.
  nova::UserNotifier::install(notifier);
  struct Case {
    std::map<std::string, std::string> info;
    bool runs;
    std::optional<std::string> zguid, mid, mail;
  };
  // A message entry is enough by itself, even with an empty value. Without it both mail and mid
  // are needed, and an empty mid counts as missing, so the last three rows run nothing.
  const std::vector<Case> cases = {
      {{{"message", "z-1"}}, true, "z-1", std::nullopt, std::nullopt},
      {{{"message", ""}}, true, "", std::nullopt, std::nullopt},
      {{{"mail", "alice@example.com"}, {"mid", "18c"}}, true, std::nullopt, "18c", "alice@example.com"},
      {{{"mail", "alice@example.com"}, {"mid", ""}}, false, {}, {}, {}},
      {{{"mid", "18c"}}, false, {}, {}, {}},
      {{}, false, {}, {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<VLMActionCommand> ran;
    // Each row has its own id, so the last withdrawn id can't be a leftover from the row before.
    const std::string id = "n-" + std::to_string(++n);
    VLMNotificationActivation::activated(id, c.info, [&](VLMActionCommand command) { ran.push_back(std::move(command)); });
    ASSERT_EQ(ran.size(), c.runs ? 1u : 0u) << n;
    if (c.runs) {
      EXPECT_EQ(ran[0].action_type, vlm_action_type::show_select_message);
      EXPECT_EQ(ran[0].zguid_message, c.zguid) << n;
      EXPECT_EQ(ran[0].gmail_message_id, c.mid) << n;
      EXPECT_EQ(ran[0].gmail_message_mail, c.mail) << n;
    }
    // Checked for every row: a click that runs no command still withdraws its notification.
    EXPECT_EQ(notifier->withdrawn.back(), id);
  }
  nova::UserNotifier::install(nullptr);
}

}  // namespace
