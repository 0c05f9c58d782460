// The welcome sheet: shown a second later in a modal window of its own that cannot be closed,
// answered only by GO, with two links that open their configured addresses.
#include "Accounts/SignIn/VLMAddAccountViewController.h"
#include "Accounts/SignIn/VLMNewsLetterWindow.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/UI/ModalRun.h"
#include "Platform/UI/UriLauncher.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/snapshot.h>

using namespace nova::test;

namespace {

using NewsLetterWindow = VLMAddAccountViewController::VLMNewsLetterWindow;

// Stands in for the add-account step that waits for the answer.
class AnswerReceiver : public VLMAddAccountResultViewControllerProtocol {
 public:
  // Keeps what GO reported. A result of another type leaves answer unset, so a test can tell a
  // wrong result from a choice of two false values.
  void finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) override {
    ++calls;
    if (const auto* choose = result.get<VLMAccountPushNewsletterChoose>()) answer = *choose;
    this->error = std::move(error);
    changed_state = change_state;
  }
  // Counted rather than flagged, so that a test can see both that a refused close gave no answer
  // and that GO gave exactly one.
  int calls = 0;
  std::optional<VLMAccountPushNewsletterChoose> answer;
  std::optional<VLMError> error;
  bool changed_state = false;
};

// Each test gets its sheet through present(), and TearDown removes whatever sheet a test left
// open, so that none leaks into the next one.
class WelcomeSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }
  void TearDown() override {
    // The launcher set by the links test captures a local vector by reference, so it must not
    // outlive that test.
    nova::ui::set_uri_launcher({});
    // A plain close() is refused by the sheet, so leftovers go through the call that the refusal
    // does not stop.
    for (auto* window : toplevels<NewsLetterWindow>()) window->close_from_sheet();
    spin_for(std::chrono::milliseconds(50));
  }

  // Presents the sheet as the add-account step does and waits for its window.
  NewsLetterWindow* present(const std::shared_ptr<VLMAddAccountViewController>& sheet) {
    {
      // The second runs on the current clock: a manual one, moved here.
      auto clock = std::make_shared<nova::ManualClock>();
      // The manual clock is in force only inside this block; the wait below runs after it has been
      // put back.
      nova::ScopedClock use(clock);
      VLMPresenterUtility::present_after_delay(sheet, nullptr, true);
      // Stops one millisecond short of the delay. Draining the queue then runs anything already
      // due, so a sheet shown too early would be found by the check.
      clock->advance(VLMPresenterUtility::delay - std::chrono::milliseconds(1));
      nova::drain_main_queue();
      EXPECT_TRUE(toplevels<NewsLetterWindow>().empty()) << "shown before its second";
      clock->advance(std::chrono::milliseconds(1));
    }
    NewsLetterWindow* window = nullptr;
    // Looks the window up afresh at each poll. If none ever appears the result is null, which each
    // caller asserts before using it.
    wait_until([&] {
      auto found = toplevels<NewsLetterWindow>();
      window = found.empty() ? nullptr : found.front();
      return window && window->get_visible();
    });
    return window;
  }
};

TEST_F(WelcomeSheetTest, ModalWithoutCloseButtonAndGoAnswersNoPushNoNewsletter) {
  auto sheet = std::make_shared<VLMAddAccountViewController>();
  auto receiver = std::make_shared<AnswerReceiver>();
  sheet->add_account_result_delgatex = receiver;
  NewsLetterWindow* window = present(sheet);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->get_deletable());
  EXPECT_FALSE(window->get_resizable());
  EXPECT_TRUE(window->get_modal());
  // The modal run, the sheet and the list of toplevels must all name the same window.
  EXPECT_EQ(nova::ui::ModalRun::current_window(), window);
  EXPECT_EQ(sheet->window(), window);
  int width = 0, height = 0;
  window->get_default_size(width, height);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 600);
  // GO sits 30 from the right edge and 40 from the bottom, 200 by 30.
  ASSERT_TRUE(wait_until([&] { return sheet->go_button()->get_width() > 0; }));
  // Bounds mean something only after layout, hence the wait for a width above. They are taken
  // relative to the sheet's view: the right edge at 570 puts the button's left at 370, and the
  // bottom edge at 560 puts its top at 530.
  graphene_rect_t go{};
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(sheet->go_button()->gobj()), sheet->view().gobj(), &go));
  EXPECT_FLOAT_EQ(go.size.width, 200);
  EXPECT_FLOAT_EQ(go.size.height, 30);
  EXPECT_FLOAT_EQ(go.origin.x + go.size.width, 600 - 30);
  EXPECT_FLOAT_EQ(go.origin.y + go.size.height, 600 - 40);

  const auto shot = artifact("welcome-sheet.png");
  EXPECT_TRUE(save_png_when_drawn(*window, shot, 0.02));

  // Only GO leaves the sheet: a close request from elsewhere is refused.
  window->close();
  // Gives a close that was wrongly accepted time to take effect before the window is checked.
  spin_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(window->get_visible());
  EXPECT_TRUE(nova::ui::ModalRun::is_running());
  EXPECT_EQ(receiver->calls, 0);

  // The checks that follow do not wait: the answer, the end of the modal run and the hiding of the
  // window all happen within the click.
  click(*sheet->go_button());
  EXPECT_EQ(receiver->calls, 1);
  ASSERT_TRUE(receiver->answer);
  // A bare GO reports both choices as false, and it comes with no error and the changed state set.
  EXPECT_EQ(*receiver->answer, (VLMAccountPushNewsletterChoose{false, false}));
  EXPECT_FALSE(receiver->error);
  EXPECT_TRUE(receiver->changed_state);
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
  EXPECT_FALSE(window->get_visible());
  // The presenter lets go of the window once it has closed.
  EXPECT_TRUE(wait_until([] { return VLMPresenterUtility::presented_window_controllers().empty(); }));
}

// No receiver is set here, so ending the modal run and closing the window must not depend on
// anyone taking the answer. Otherwise the sheet, which refuses other closes, would stay up.
TEST_F(WelcomeSheetTest, GoWithoutReceiverStillEndsTheModalRunAndCloses) {
  auto sheet = std::make_shared<VLMAddAccountViewController>();
  NewsLetterWindow* window = present(sheet);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(nova::ui::ModalRun::is_running());
  click(*sheet->go_button());
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
  EXPECT_FALSE(window->get_visible());
}

TEST_F(WelcomeSheetTest, LinksOpenTheirAddressOnlyWhenItIsAUrl) {
  std::vector<std::string> opened;
  // Records the address instead of opening it, and returns true as a launch that worked.
  nova::ui::set_uri_launcher([&](const std::string& uri) {
    opened.push_back(uri);
    return true;
  });
  // The addresses are static and so shared by all sheets. They are set before the sheet is made
  // and cleared at the end, to keep them from the other tests.
  VLMAddAccountViewController::privacy_policy_url = "https://example.org/privacy";
  VLMAddAccountViewController::terms_of_service_url = "not a url";
  auto sheet = std::make_shared<VLMAddAccountViewController>();
  NewsLetterWindow* window = present(sheet);
  ASSERT_NE(window, nullptr);
  click(*sheet->privacy_button());
  click(*sheet->terms_button());
  // Two clicks but one entry: the text that is no URL is dropped before it reaches the launcher.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/privacy"});
  // Following a link is no answer, so the sheet stays open and modal until GO.
  EXPECT_TRUE(window->get_visible());
  EXPECT_TRUE(nova::ui::ModalRun::is_running());
  click(*sheet->go_button());
  VLMAddAccountViewController::privacy_policy_url.clear();
  VLMAddAccountViewController::terms_of_service_url.clear();
}

TEST_F(WelcomeSheetTest, TheBackgroundFadesToWhiteOrToFaintWhiteWhenDark) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    auto sheet = std::make_shared<VLMAddAccountViewController>();
    sheet->dark_mode = dark;
    auto snapshot = Gtk::Snapshot::create();
    sheet->draw_background(*snapshot, VLMRect{0, 0, 600, 600});
    // gtk_snapshot_free_to_node consumes a reference. The extra one taken here leaves the RefPtr
    // its own, so the snapshot is not released twice. The node returned belongs to the test and is
    // released at the end of each pass.
    GskRenderNode* node = gtk_snapshot_free_to_node(GTK_SNAPSHOT(g_object_ref(snapshot->gobj())));
    ASSERT_NE(node, nullptr);
    // The root node itself is the gradient, so the background is drawn by a single operation with
    // nothing around it.
    ASSERT_EQ(gsk_render_node_get_node_type(node), GSK_LINEAR_GRADIENT_NODE);
    // (The stops' getter is declared pure, so its count is read with the other getter.)
    ASSERT_EQ(gsk_linear_gradient_node_get_n_color_stops(node), 2u);
    const GskColorStop* stops = gsk_linear_gradient_node_get_color_stops(node, nullptr);
    EXPECT_FLOAT_EQ(stops[0].color.alpha, 0.0f);
    // Both modes start fully transparent and differ only in where they end: opaque white when
    // light, white at 0.2 when dark.
    EXPECT_FLOAT_EQ(stops[1].color.alpha, dark ? 0.2f : 1.0f);
    EXPECT_FLOAT_EQ(stops[1].color.red, 1.0f);
    // From the top edge down to the bottom edge.
    EXPECT_FLOAT_EQ(gsk_linear_gradient_node_get_start(node)->y, 0.0f);
    // The end point follows the height of the rectangle passed in, 600 here.
    EXPECT_FLOAT_EQ(gsk_linear_gradient_node_get_end(node)->y, 600.0f);
    gsk_render_node_unref(node);
  }
}

TEST_F(WelcomeSheetTest, ThePreferredSizeIsAlways600) {
  auto sheet = std::make_shared<VLMAddAccountViewController>();
  // The setter is called with another size on purpose: the value must not stick.
  sheet->set_preferred_content_size(VLMSize{100, 100});
  EXPECT_EQ(sheet->preferred_content_size(), (VLMSize{600, 600}));
}

}  // namespace
