// Becoming active brings the right windows forward; resigning asks for the clean-up.
#include "App/Delegate/VLMAppDelegate.h"
#include "App/Main/VLMMainWindow.h"
#include "guisupport/GuiTest.h"
#include "lifecycle/ComposerStandIn.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

// Runs a VLMAppDelegate directly through did_become_active and did_resign_active, with a main
// window that starts unshown. The badge and clean-up targets are replaced by lambdas that only
// count their calls, so a test reads the outcome from those counters, from window state and from
// the log. Composers opened by a test stay in the fixture until TearDown closes them.
class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    delegate->window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    delegate->post_load_targets.clear_badge = [this] { ++badge_clears; };
    // Calls done before it returns, and with an error, so the error path has already run when
    // did_resign_active comes back and no waiting is needed.
    delegate->post_load_targets.clean_messages = [this](std::function<void(std::optional<VLMError>)> done) {
      ++clean_ups;
      done(VLMError(data_error::missing_account));
    };
  }
  void TearDown() override {
    for (auto& composer : composers) composer->controller->close();
    if (delegate->window) delegate->window->hide();
  }

  // A composer in a window of its own, shown, as the window queries find it.
  Gtk::Window& add_composer() {
    composers.push_back(ComposerStandIn::open("draft"));
    // The reference stays good when a later call grows the vector, since only the shared pointers
    // move, not the windows.
    Gtk::Window& window = *composers.back()->shown_window();
    window.set_default_size(200, 100);
    return window;
  }

  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  std::vector<std::shared_ptr<ComposerStandIn>> composers;
  int badge_clears = 0;
  int clean_ups = 0;
};

TEST_F(ActivationTest, WithNothingVisibleTheClosedMainWindowComesBackActive) {
  VLMMainWindow& window = *delegate->window;
  ASSERT_FALSE(window.get_visible());
  delegate->did_become_active();
  EXPECT_TRUE(window.get_visible());
  // Visibility changes at once, but the active state is granted by the window system later, hence
  // the wait.
  EXPECT_TRUE(wait_until([&] { return window.is_active(); }));
  EXPECT_EQ(badge_clears, 1);

  window.close();  // closing hides it; it stays for the next activation
  ASSERT_TRUE(wait_until([&] { return !window.get_visible(); }));
  delegate->did_become_active();
  EXPECT_TRUE(window.get_visible());
  EXPECT_EQ(badge_clears, 2);
}

TEST_F(ActivationTest, WithWindowsVisibleTheMainWindowIsLeftAndVisibleComposersComeForwardTheLastActive) {
  Gtk::Window& first = add_composer();
  Gtk::Window& second = add_composer();
  Gtk::Window& hidden = add_composer();
  hidden.hide();
  first.present();
  second.present();
  ASSERT_TRUE(wait_until([&] { return second.is_active(); }));
  // Leaves first active and second active before it. The later check that second is active can
  // therefore pass only if did_become_active changed the order.
  first.present();
  ASSERT_TRUE(wait_until([&] { return first.is_active(); }));

  delegate->did_become_active();
  EXPECT_FALSE(delegate->window->get_visible());  // a window of Nova was visible
  EXPECT_FALSE(hidden.get_visible());
  EXPECT_TRUE(wait_until([&] { return second.is_active(); }));
  EXPECT_EQ(badge_clears, 1);
}

TEST_F(ActivationTest, ResigningAsksForTheCleanUpAndLogsItsError) {
  LogCapture log;
  delegate->did_resign_active();
  EXPECT_EQ(clean_ups, 1);
  const std::string text = log.text();
  EXPECT_NE(text.find("applicationDidResignActive"), std::string::npos);
  EXPECT_NE(text.find("clean_messages "), std::string::npos);
}

}  // namespace
