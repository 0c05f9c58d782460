// Real composer windows of Alice's against google-fake on the test clock: the composers' manager
// and hooks (ComposerHarness), a reachable network, the draft actions counted on the test's own
// action manager, the alerts' messages and details collected, and a composer launched from
// Alice's Inbox. A test's SetUp runs the rig's, makes its own store and fake ready, then opens
// the composers with open_composers; its TearDown ends with the rig's.
#pragma once

#include "ComposerHarness.h"
#include "Drafts/DraftNetTest.h"

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/UI/Alert.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nova::test {

class ComposerNetRig : public DraftNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    DraftNetTest::SetUp();
  }

  // The composers' hooks, their pages written into `render_folder`, and the alerts collected.
  void open_composers(const std::filesystem::path& render_folder) {
    harness.set_up(render_folder, network, actions.runner());
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      alerts.push_back(content.message);
      alert_details.push_back(content.detail);
      return -1;
    });
  }

  // Every window closed, the draft actions answered and the hooks put back (once).
  void close_composers() {
    if (!composers) return;
    ComposerHarness::close_all(*composers);
    actions.done();
    composers.reset();
    harness.tear_down();
  }

  void TearDown() override {
    close_composers();
    nova::ui::set_alert_responder(nullptr);
    DraftNetTest::TearDown();
  }

  // What opens a composer from Alice's Inbox: answering the stored message of that Gmail id when
  // given, editing the stored message `editing` when given.
  VLMComposerInfo inbox_info(composer_type type, const std::string& answered = "", ObjectId editing = {}) {
    VLMComposerInfo info;
    stack().perform_read([&](Transaction& t) {
      info.selected_folder = VLMShadowRef<VLMFolder>(folder(t, "INBOX"));
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (!answered.empty() && m.gmailMessageId().value_or("") == answered) info.reply_message = VLMShadowRef<VLMMessage>(m);
      if (editing) info.editing_message = VLMShadowRef<VLMMessage>(VLMMessage::cast(t.object(editing)));
      return 0;
    });
    info.type = type;
    return info;
  }
  // The composer that opens for `info`, its window shown; null when none came.
  ComposerHarness::Composer launch_window(const VLMComposerInfo& info) {
    composers->launch_composer(info);
    return ComposerHarness::wait_for_new(*composers, seen);
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  std::shared_ptr<VLMComposerMacManager> composers = std::make_shared<VLMComposerMacManager>();
  ComposerHarness harness;
  std::vector<ComposerHarness::Composer> seen;
  CountedComposerActions<std::unique_ptr<VLMActionManager>> actions{manager};
  std::vector<std::string> alerts, alert_details;
};

}  // namespace nova::test
