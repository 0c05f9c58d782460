// The viewer in a window showing a thread whose message has an inline image not downloaded yet,
// against google-fake: the page first shows the image's spinner, the viewer downloads the
// thread's attachments, and the picture then appears in the page (its natural size is the
// image's own), without the thread being rendered again.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Shadows/VLMThreadShadow.h"
#include "Sync/Download/VLMDownloadThreadsOperation.h"
#include "Sync/ThreadListSyncNetTest.h"
#include "Viewer/Detail/VLMDetailFullWebViewController.h"
#include "Viewer/Detail/ViewerStandIns.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "guisupport/GuiTest.h"
#include "guisupport/ViewerPageValue.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

using nova::test::wait_until;


class ViewerInlineImageTest : public nova::test::ThreadListSyncNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    ThreadListSyncNetTest::SetUp();
    VLMConfig& config = VLMConfig::shared();
    saved_render_ = config.app_render_path;
    saved_assets_ = VLMHtmlManager::shared().render_assets_path;
    std::filesystem::create_directories(scratch.path() / "Render" / "Assets");
    config.app_render_path = (scratch.path() / "Render").string();
    VLMHtmlManager::shared().render_assets_path = (scratch.path() / "Render" / "Assets").string();

    manager = std::make_shared<VLMAccountManager>(defaults);
    viewer = std::make_shared<VLMDetailFullWebViewController>(nova::test::quiet_viewer_services(manager, preferences, clock));
    window = nova::test::present_viewer(*viewer, list, loads);
  }
  void TearDown() override {
    if (viewer) {
      viewer->render_queue.wait_until_all_operations_are_finished();
      viewer->attachment_detail_queue.wait_until_all_operations_are_finished();
    }
    if (window) window->unset_child();
    window.reset();
    viewer.reset();
    VLMConfig::shared().app_render_path = saved_render_;
    VLMHtmlManager::shared().render_assets_path = saved_assets_;
    ThreadListSyncNetTest::TearDown();
  }

  // The fixture's quarterly report (a 4 x 4 chart inline, a PDF attached) delivered to alice and
  // stored by the thread download, its attachments not downloaded; its thread.
  VLMThreadRef store_report() {
    const std::string raw = nova::test::read_file(nova::test::fixture("google-fake-mailbox/messages/04-report.eml"));
    const nlohmann::json answer =
        client().control("POST", "/_fake/accounts/" + nova::test::alice_mail + "/messages", {{"raw", raw}, {"labelIds", {"INBOX"}}});
    auto download = std::make_shared<VLMDownloadThreadsOperation>();
    download->account_shadow = account_;
    download->gmail_threads.emplace(1);
    download->gmail_threads->front().id = answer.at("threadId").get<std::string>();
    run(std::vector{download});
    EXPECT_FALSE(download->error());
    const VLMThreadRef thread = stack().perform_read([&](nova::data::Transaction& t) {
      const VLMMessage message = VLMMessage::fetch_one(
          t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == answer.at("id").get<std::string>()));
      for (const VLMAttachment& attachment : message.attachments()) EXPECT_EQ(attachment.downloaded(), 0);
      return VLMThreadRef(message.thread());
    });
    manager->my_selected_folder = folder("INBOX");
    return thread;
  }

  nlohmann::json page_value(const std::string& script) { return nova::test::page_value(*viewer, script); }

  nova::test::ScratchFolder scratch;
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  VLMPreferenceData preferences;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<nova::test::StandInList> list = std::make_shared<nova::test::StandInList>();
  std::shared_ptr<VLMDetailFullWebViewController> viewer;
  std::unique_ptr<Gtk::Window> window;
  std::vector<VLMDetailWKWebView*> loads;

 private:
  std::optional<std::string> saved_render_;
  std::string saved_assets_;
};

// The chart's image element in the page: its source and natural size, once loaded.
const char* const chart_script = R"((() => {
  const image = document.querySelector('.vlm_message_content img[id^="ATTACH_"]');
  if (!image) return null;
  return {src: image.getAttribute('src'), width: image.complete ? image.naturalWidth : -1,
          height: image.complete ? image.naturalHeight : -1};
})())";

TEST_F(ViewerInlineImageTest, ADownloadedInlineImageReplacesItsSpinnerInTheShownPage) {
  const VLMThreadRef thread = store_report();
  viewer->show_threads({thread});
  VLMDetailWKWebView* page = viewer->current_view;
  ASSERT_TRUE(wait_until([&] { return std::find(loads.begin(), loads.end(), page) != loads.end(); }));

  // The download's answer reaches the page: the image shows the chart itself.
  nlohmann::json chart;
  EXPECT_TRUE(wait_until([&] {
    chart = page_value(chart_script);
    return chart.is_object() && chart.value("width", 0) > 0;
  })) << chart.dump();
  ASSERT_TRUE(chart.is_object());
  EXPECT_EQ(chart.value("width", 0), 4) << chart.dump();
  EXPECT_EQ(chart.value("height", 0), 4) << chart.dump();
  EXPECT_EQ(viewer->current_view, page) << "shown in the same page, not by a new render";
}

}  // namespace
