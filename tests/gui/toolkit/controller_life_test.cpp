// What every view controller has beyond its hooks: the root view's appearance reports, the draw
// view's delegate, the end of a controller, and the spinner helper.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Helpers/VLMSpinner.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/settings.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/spinner.h>

using namespace nova::test;

// At global scope, so that its class name is plain.
class LifeNotedController : public VLMViewController {
 public:
  // The default null pointer turns counting off, which suits a test that only needs a controller.
  // A counter passed in is borrowed, so it has to outlive the controller.
  explicit LifeNotedController(int* appearances = nullptr) : appearances_(appearances) {}
  void apply_appearance() override {
    if (appearances_) ++*appearances_;
  }

 private:
  int* appearances_;
};

namespace {

// The dark preference these tests flip belongs to the shared Gtk::Settings object, not to the
// fixture, so a value left behind would reach the next test.
class ControllerLifeTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a GTK
  // that did not start.
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }
  // Flips the current value instead of setting a fixed one, so two calls in a row are two changes:
  // light to dark, then back to light.
  static void toggle_dark() {
    auto settings = Gtk::Settings::get_default();
    settings->property_gtk_application_prefer_dark_theme() = !settings->property_gtk_application_prefer_dark_theme();
  }
  void TearDown() override { Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false; }
};

// The controller is joined to the view by hand and its view() is never called, so the count holds
// no appearance call from loading: the first toggle takes it from 0 to 1.
TEST_F(ControllerLifeTest, AViewReportsAppearanceChangesOnlyWhileItsControllerLives) {
  int appearances = 0;
  auto controller = std::make_shared<LifeNotedController>(&appearances);
  VLMControllerView view;
  view.view_controller = controller;
  toggle_dark();
  EXPECT_EQ(appearances, 1);
  EXPECT_EQ(controller->dark_mode, VLMViewController::system_dark_mode());
  // Drops the one strong reference the test holds. If the view owned its controller, the next
  // toggle would still be counted and the result would be 2.
  controller.reset();
  toggle_dark();
  EXPECT_EQ(appearances, 1);
}

// Paints one red square.
class RedSquare : public VLMControllerDrawViewProtocol {
 public:
  // Ignores the rectangle it is handed: one opaque square is enough for the snapshot to hold a
  // node.
  void draw_background(Gtk::Snapshot& snapshot, const VLMRect&) override {
    const graphene_rect_t square = GRAPHENE_RECT_INIT(0, 0, 10, 10);
    snapshot.append_color(Gdk::RGBA("red"), &square);
  }
};

// The using declaration makes the vfunc callable from the test, so drawing can be checked without
// a window or a frame.
class OpenDrawView : public VLMControllerDrawView {
 public:
  using VLMControllerDrawView::snapshot_vfunc;
};

TEST_F(ControllerLifeTest, ADrawViewDrawsOnlyWhileItsDelegateLives) {
  OpenDrawView view;
  // A snapshot into which nothing was drawn yields a null node. A node that does come back is
  // owned by the caller, hence the unref once the answer has been noted.
  auto drawn = [&] {
    auto snapshot = Gtk::Snapshot::create();
    view.snapshot_vfunc(snapshot);
    GskRenderNode* node = gtk_snapshot_to_node(snapshot->gobj());
    const bool any = node != nullptr;
    if (node) gsk_render_node_unref(node);
    return any;
  };
  EXPECT_FALSE(drawn()) << "no delegate";
  auto delegate = std::make_shared<RedSquare>();
  view.draw_delegatex = delegate;
  EXPECT_TRUE(drawn());
  delegate.reset();
  EXPECT_FALSE(drawn()) << "the delegate is gone";
}

TEST_F(ControllerLifeTest, AControllerEndsWithItsDeinitLineAndHearsNoMoreNotifications) {
  // Capturing starts before the controller exists and lasts beyond its end, since the deinit line
  // is looked for after the reset.
  LogCapture log;
  auto controller = std::make_shared<LifeNotedController>();
  controller->view();
  EXPECT_EQ(controller->class_name(), "LifeNotedController");
  int heard = 0;
  controller->observe_notification("life_test_noty", [&heard](const nova::Notification&) { ++heard; });
  auto& center = nova::NotificationCenter::default_center();
  // Taken after the controller has registered, so its observer is included. Comparing with this
  // count less one leaves room for observers that others have registered.
  const std::size_t observers = center.observer_count();
  center.post("life_test_noty");
  nova::drain_main_queue();
  EXPECT_EQ(heard, 1);

  // The text has to be copied while the controller lives, because the log is searched for it after
  // the reset. Searching backwards from position 0 is a test for the prefix.
  const std::string description = controller->description();
  EXPECT_EQ(description.rfind("<LifeNotedController: 0x", 0), 0u) << description;
  controller.reset();
  EXPECT_EQ(center.observer_count(), observers - 1);
  center.post("life_test_noty");
  // Without this drain the count could stay at 1 merely because a delivery was still waiting on
  // the main queue.
  nova::drain_main_queue();
  EXPECT_EQ(heard, 1);
  EXPECT_NE(log.text().find("deinit " + description), std::string::npos);
}

TEST_F(ControllerLifeTest, ASpinnerStopsASecondAfterItIsToldUnlessToldToSpinAgain) {
  // Time moves only when the test moves it, so the one-second delay is checked to the millisecond
  // without real waiting.
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use(clock);
  // Moving the clock and draining belong together: work that has come due still needs a turn of
  // the main queue to run.
  auto advance = [&](std::chrono::milliseconds by) {
    clock->advance(by);
    nova::drain_main_queue();
  };
  Gtk::Spinner spinner;
  // Starts hidden, so that being visible later can be put down to the helper.
  spinner.set_visible(false);

  spin(spinner, true);
  EXPECT_FALSE(spinner.get_spinning()) << "the change waits for the main queue";
  nova::drain_main_queue();
  EXPECT_TRUE(spinner.get_spinning());
  EXPECT_TRUE(spinner.get_visible());

  spin(spinner, false);
  // The request to stop is itself queued, so it is drained before time moves. From there 999 ms
  // leaves the spinner turning and one more makes the full 1000.
  nova::drain_main_queue();
  advance(std::chrono::milliseconds(999));
  EXPECT_TRUE(spinner.get_spinning());
  advance(std::chrono::milliseconds(1));
  EXPECT_FALSE(spinner.get_spinning());
  EXPECT_FALSE(spinner.get_visible());

  // Told to stop, then to spin again within the second: it goes on spinning after the second.
  spin(spinner, true);
  nova::drain_main_queue();
  spin(spinner, false);
  nova::drain_main_queue();
  advance(std::chrono::milliseconds(500));
  spin(spinner, true);
  nova::drain_main_queue();
  // 500 + 600 = 1100 ms since the request to stop, so that stop would have taken effect by now had
  // the second request to spin not overridden it.
  advance(std::chrono::milliseconds(600));
  EXPECT_TRUE(spinner.get_spinning());
  EXPECT_TRUE(spinner.get_visible());
}

}  // namespace
