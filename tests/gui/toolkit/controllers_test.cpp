// View controllers, window controllers and the presenter.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/UI/ModalRun.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>

using namespace nova::test;

namespace {

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }
};

// Notes the order in which the hooks run.
class TracingController : public VLMViewController {
 public:
  // Controllers given the same trace write into one list, which is how the order between parent
  // and children becomes visible. The list is borrowed and must outlive them.
  explicit TracingController(std::vector<std::string>* trace, std::string name = "c")
      : trace_(trace), name_(std::move(name)) {}
  void setup_view() override { trace_->push_back(name_ + ".setup_view"); }
  // Writes down the flag as the hook sees it, so the trace also proves that dark_mode is updated
  // before the hook is called.
  void apply_appearance() override { trace_->push_back(name_ + ".appearance dark=" + (dark_mode ? "1" : "0")); }
  void start() override {
    trace_->push_back(name_ + ".start");
    // The base call is what passes the start on to the children. Because the note comes first, the
    // parent's entry stands ahead of theirs; without the call they would have none.
    VLMViewController::start();
  }

 private:
  std::vector<std::string>* trace_;
  std::string name_;
};

// The children are started but their views are never asked for, so the expected trace has no setup
// or appearance entry for a or b.
TEST_F(ControllerTest, TheViewLoadsOnceThenSetUpThenAppearanceAndStartReachesTheChildren) {
  std::vector<std::string> trace;
  auto parent = std::make_shared<TracingController>(&trace, "parent");
  parent->add_child(std::make_shared<TracingController>(&trace, "a"));
  parent->add_child(std::make_shared<TracingController>(&trace, "b"));
  EXPECT_FALSE(parent->is_view_loaded());
  Gtk::Widget& first = parent->view();
  // The second call must return the same widget and run no hook again; the trace below holds a
  // single parent.setup_view.
  Gtk::Widget& second = parent->view();
  EXPECT_EQ(&first, &second);
  EXPECT_NE(dynamic_cast<VLMControllerView*>(&first), nullptr);
  parent->start();
  EXPECT_EQ(trace, (std::vector<std::string>{"parent.setup_view", "parent.appearance dark=0", "parent.start", "a.start",
                                             "b.start"}));
}

TEST_F(ControllerTest, DarkModeFollowsTheDesktopAppearance) {
  std::vector<std::string> trace;
  auto controller = std::make_shared<TracingController>(&trace);
  // Loading the view accounts for the first two entries of the trace. The other two come from the
  // changes of the setting.
  controller->view();
  auto settings = Gtk::Settings::get_default();
  // No main loop turns between this line and the check, so the change has to reach the controller
  // while the property is being set.
  settings->property_gtk_application_prefer_dark_theme() = true;
  EXPECT_TRUE(controller->dark_mode);
  // Besides testing the way back, this leaves the shared setting light. A test that later expects
  // dark=0 would fail if it stayed on.
  settings->property_gtk_application_prefer_dark_theme() = false;
  EXPECT_FALSE(controller->dark_mode);
  EXPECT_EQ(trace, (std::vector<std::string>{"c.setup_view", "c.appearance dark=0", "c.appearance dark=1",
                                             "c.appearance dark=0"}));
}

TEST_F(ControllerTest, PinningPlacesSubviewsAndWithoutSuperviewOnlyWarns) {
  LogCapture log;
  // This button has no parent, so there is nothing to pin it to: the calls leave a warning in the
  // log and return.
  Gtk::Button loose("loose");
  fill_superview(loose);
  pin_top(loose, 10);
  EXPECT_NE(log.text().find("missing superview"), std::string::npos);

  Gtk::Window window;
  window.set_default_size(400, 300);
  VLMControllerView root;
  window.set_child(root);
  auto* filler = Gtk::make_managed<Gtk::Button>("fill");
  auto* corner = Gtk::make_managed<Gtk::Button>("corner");
  auto* centred = Gtk::make_managed<Gtk::Button>("centre");
  // Adding comes before pinning, since a pin needs the superview to be there already.
  for (auto* view : {filler, corner, centred}) root.add_subview(*view);
  fill_superview(*filler);
  pin_bottom(*corner, 40);
  pin_right(*corner, 30);
  pin_width(*corner, 100);
  pin_height(*corner, 30);
  pin_top(*centred, 20);
  pin_left(*centred, 0);
  center_x_in_superview(*centred);
  window.present();
  // Positions mean nothing before the first layout, so the test waits until the root has its 400
  // pixels and the corner button has a width.
  ASSERT_TRUE(wait_until([&] { return root.get_width() == 400 && corner->get_width() > 0; }));
  // Gives a widget's rectangle in the root's coordinates, whatever lies between the two. The
  // rectangle starts zeroed, and a failed computation is reported as a test failure.
  auto bounds = [&](Gtk::Widget& view) {
    graphene_rect_t rect{};
    EXPECT_TRUE(gtk_widget_compute_bounds(view.gobj(), root.gobj(), &rect));
    return rect;
  };
  const auto fill = bounds(*filler);
  EXPECT_FLOAT_EQ(fill.origin.x, 0);
  EXPECT_FLOAT_EQ(fill.size.width, 400);
  EXPECT_FLOAT_EQ(fill.size.height, 300);
  const auto c = bounds(*corner);
  // Right and bottom pins are distances from the far edges: x = 400 - 30 - 100 = 270 and y = 300 -
  // 40 - 30 = 230.
  EXPECT_FLOAT_EQ(c.origin.x, 400 - 30 - 100);
  EXPECT_FLOAT_EQ(c.origin.y, 300 - 40 - 30);
  const auto top = bounds(*centred);
  EXPECT_FLOAT_EQ(top.origin.y, 20);
  // Left edge at 0 and centred: it spans the whole width.
  EXPECT_FLOAT_EQ(top.size.width, 400);
  // The root is a local declared after the window and so is destroyed before it. Taking it out
  // first ends the parent link while both still exist.
  window.unset_child();
}

// A window controller with the hooks a subclass overrides.
class SizedWindowController : public VLMGenericWindowController {
 public:
  // Differs from the base's 800 x 600, so the size found on the window shows which of the two was
  // used.
  VLMSize default_content_size() const override { return {320, 240}; }
  std::shared_ptr<VLMViewController> make_content_view_controller() override {
    return std::make_shared<VLMViewController>();
  }
  // Notes whether the content controller was already in place when the hook ran, and so whether a
  // subclass may use it here.
  void window_ready() override { ready_with_content = content_view_controller() != nullptr; }
  bool ready_with_content = false;

 protected:
  // The constructor is protected, and the friendship lets the base's create_window reach it.
  // Outside code therefore has to go through create_window, which also runs the hooks.
  friend class VLMGenericWindowController;
  SizedWindowController() = default;
};

// Holds a strong reference from the opened call to the closed one. Erasing it on closing is what
// lets the window controller end.
class Owner : public VLMManageWindowControllerProtocol {
 public:
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& c) override {
    events.push_back("opened");
    kept.push_back(c);
  }
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& c) override {
    events.push_back("closed");
    kept.erase(std::remove(kept.begin(), kept.end(), c), kept.end());
  }
  std::vector<std::string> events;
  std::vector<std::shared_ptr<VLMGenericWindowController>> kept;
};

class Delegate : public VLMWindowDelegateProtocol {
 public:
  // Writes into a list it is lent. The test passes the owner's own list, so calls to the delegate
  // and to the owner can be compared in order.
  explicit Delegate(std::vector<std::string>* events) : events_(events) {}
  void window_will_close() override { events_->push_back("will_close"); }
  std::vector<std::string>* events_;
};

TEST_F(ControllerTest, WindowSizesHooksAndTheOwnerHearingOfOpenAndClose) {
  auto owner = std::make_shared<Owner>();
  // The class's own size, its content hook, then the ready hook.
  auto sized = VLMGenericWindowController::create_window<SizedWindowController>(owner, "sized", nullptr, nullptr);
  int width = 0, height = 0;
  sized->window()->get_default_size(width, height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_TRUE(sized->ready_with_content);
  // No queue has been run yet, so the owner is told of the opening before create_window returns.
  EXPECT_EQ(owner->events, std::vector<std::string>{"opened"});

  // The base: 800 x 600, or the content controller's preferred size.
  auto plain = VLMGenericWindowController::create_window(nullptr, "", nullptr, nullptr);
  plain->window()->get_default_size(width, height);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  auto content = std::make_shared<VLMViewController>();
  // With a preferred size on the content controller, 500 x 400 replaces the base's 800 x 600.
  content->set_preferred_content_size(VLMSize{500, 400});
  auto preferred = VLMGenericWindowController::create_window(nullptr, "", content, nullptr);
  preferred->window()->get_default_size(width, height);
  EXPECT_EQ(width, 500);
  EXPECT_EQ(height, 400);

  // Closing: the delegate first, then (on the main queue) the owner, who may let go.
  auto delegate = std::make_shared<Delegate>(&owner->events);
  sized->set_window_delegate(delegate);
  sized->show_window();
  // The weak pointer watches the lifetime without prolonging it. After the reset below, the
  // owner's list keeps the controller alive until the close.
  std::weak_ptr<VLMGenericWindowController> weak = sized;
  sized.reset();
  owner->kept.front()->close();
  // Checked straight after close(): the delegate has been told within the call, while the owner's
  // closed event is still to come.
  EXPECT_EQ(owner->events, (std::vector<std::string>{"opened", "will_close"}));
  ASSERT_TRUE(wait_until([&] { return owner->events.size() == 3; }));
  EXPECT_EQ(owner->events.back(), "closed");
  // The owner erased its reference on hearing closed, so expiry shows that nothing else, such as
  // the finished notification, still holds the controller.
  EXPECT_TRUE(weak.expired());
}

TEST_F(ControllerTest, PresentingWithAParentMakesASheetOfItsWindow) {
  auto parent = std::make_shared<VLMViewController>();
  Gtk::Window parent_window;
  // The parent's view has to sit in a window, because that window is what the sheet is attached
  // to.
  parent_window.set_child(parent->view());
  parent_window.present();
  auto child = std::make_shared<VLMViewController>();
  {
    // The delay runs on the current clock: a manual one, moved by the test.
    auto clock = std::make_shared<nova::ManualClock>();
    nova::ScopedClock use(clock);
    VLMPresenterUtility::present_after_delay(child, parent, false);
    clock->advance(VLMPresenterUtility::delay - std::chrono::milliseconds(1));
    // Draining one millisecond short of the delay gives a presentation that came too early the
    // chance to show itself; without it the check could not fail.
    nova::drain_main_queue();
    EXPECT_FALSE(child->is_view_loaded());
    // Brings the clock exactly to the delay. The queue is not drained here, so the wait below is
    // what lets the presentation run.
    clock->advance(std::chrono::milliseconds(1));
  }
  // A child has no window until it is presented, so the pointer is tested before its visibility.
  ASSERT_TRUE(wait_until([&] { return child->window() && child->window()->get_visible(); }));
  EXPECT_EQ(child->window()->get_transient_for(), &parent_window);
  EXPECT_TRUE(child->window()->get_modal());
  // The sheet is modal for its parent window but starts no application-wide modal run.
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
  child->window()->close();
  // The utility keeps presented window controllers in a shared list. Waiting until it is empty
  // shows that closing releases them and leaves nothing for the next test.
  EXPECT_TRUE(wait_until([] { return VLMPresenterUtility::presented_window_controllers().empty(); }));
  parent_window.unset_child();
}

}  // namespace
