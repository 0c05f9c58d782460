// Saved window sizes, the window queries, and the presenter's windows.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/ModalRun.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "Toolkit/Windows/VLMWindowQueries.h"
#include "Toolkit/Windows/VLMWindowState.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <sys/stat.h>

#include <algorithm>

using namespace nova::test;

namespace {

// Checks that window sizes and the maximised state survive closing and reopening, that the window
// queries find the right windows and controllers, and that the presenter opens and dismisses what
// it is given. The frame tests work through the standard user defaults, which outlive a single
// window, so each clears its key before it starts. Closing and resizing finish in the main loop,
// so many results are awaited, while those checked at once must hold as soon as the call returns.
// The presenter tests add a manual clock to the same fixture.
class WindowFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }

  // Removes both entries kept for a window, the frame text and the maximised flag, so that a size
  // left by an earlier test or run cannot decide the result.
  static void forget(const std::string& key) {
    auto& defaults = nova::UserDefaults::standard();
    defaults.remove(key);
    defaults.remove(VLMWindowState::maximized_key(key));
    defaults.synchronize();
  }
  static std::shared_ptr<VLMGenericWindowController> open(const std::string& key) {
    return VLMGenericWindowController::create_window(nullptr, key, nullptr, nullptr);
  }
  static std::pair<int, int> default_size(Gtk::Window& window) {
    int width = 0, height = 0;
    window.get_default_size(width, height);
    return {width, height};
  }
  // Compares the size the window really has, which comes only after layout, unlike default_size,
  // which can be read before the window is shown.
  static bool shown_at(Gtk::Window& window, int width, int height) {
    return wait_until([&] { return window.get_width() == width && window.get_height() == height; });
  }
  // Closes the window and waits until the controller has ended.
  static void close_and_end(std::shared_ptr<VLMGenericWindowController>& controller) {
    // Takes the caller's reference and empties it, since a reference still held would keep the
    // controller from ever expiring. The caller must not use it afterwards.
    std::weak_ptr<VLMGenericWindowController> weak = controller;
    controller->close();
    controller.reset();
    ASSERT_TRUE(wait_until([&] { return weak.expired(); }));
  }
  // The file's identity and last change: unchanged when nothing was written.
  static std::pair<ino_t, timespec> file_stamp() {
    // A file replaced by a new one shows in the inode, and one written in place shows in the
    // change time.
    struct stat info {};
    ::stat(nova::UserDefaults::standard().file().c_str(), &info);
    return {info.st_ino, info.st_mtim};
  }
};

TEST_F(WindowFramesTest, AWindowReopensAtTheSizeTheUserLeft) {
  forget("contact_framex");
  auto first = open("contact_framex");
  // With nothing stored under the key, the window starts at 800 by 600.
  EXPECT_EQ(default_size(*first->window()), std::make_pair(800, 600));
  first->show_window();
  ASSERT_TRUE(shown_at(*first->window(), 800, 600));

  // Resized from outside, as the user (through a window manager) would.
  auto where = x_point(*first->window(), 0, 0);
  // Looked up for the X window id, which xdotool needs to address the window.
  ASSERT_TRUE(where);
  ASSERT_TRUE(xdotool({"windowsize", std::to_string(where->window), "900", "700"}));
  ASSERT_TRUE(shown_at(*first->window(), 900, 700));
  // The new size may be stored a little after the window has taken it, so the text is awaited
  // before it is compared.
  ASSERT_TRUE(wait_until([] { return VLMWindowState::stored_frame_text("contact_framex") != ""; }));
  EXPECT_EQ(VLMWindowState::stored_frame_text("contact_framex"), "{{0, 0}, {900, 700}}");
  close_and_end(first);

  auto again = open("contact_framex");
  // Checked before showing, so the size must come from the stored text and not from layout.
  EXPECT_EQ(default_size(*again->window()), std::make_pair(900, 700));
  again->show_window();
  EXPECT_TRUE(shown_at(*again->window(), 900, 700));
  EXPECT_FALSE(again->window()->is_maximized());
  close_and_end(again);
}

TEST_F(WindowFramesTest, AnUnchangedSizeWritesNothing) {
  forget("unchanged_framex");
  Gtk::Window window;
  window.set_default_size(640, 480);
  VLMWindowState state(window, "unchanged_framex");
  state.start();
  // The first save writes the entry, which gives the stamp below something to be compared with.
  state.save_frame();
  ASSERT_EQ(VLMWindowState::stored_frame_text("unchanged_framex"), "{{0, 0}, {640, 480}}");
  const auto before = file_stamp();
  // Neither saving the same frame again nor setting the same default size may touch the file.
  state.save_frame();
  window.set_default_size(640, 480);
  const auto after = file_stamp();
  EXPECT_EQ(before.first, after.first);
  EXPECT_EQ(before.second.tv_sec, after.second.tv_sec);
  EXPECT_EQ(before.second.tv_nsec, after.second.tv_nsec);
  // Once stopped, changes are not followed.
  state.stop();
  // If the state still followed the window, the stored text would become 700 by 500.
  window.set_default_size(700, 500);
  EXPECT_EQ(VLMWindowState::stored_frame_text("unchanged_framex"), "{{0, 0}, {640, 480}}");
}

TEST_F(WindowFramesTest, AStoredTextThatIsNoSizeOpensAtTheDefaultSize) {
  // The first text is no rectangle at all; the second is a well-formed one whose size is zero.
  // Both must be passed over for 800 by 600.
  for (const std::string stored : {"garbage", "{{0, 0}, {0, 0}}"}) {
    SCOPED_TRACE(stored);
    // The window of the round before may have stored its own size under this key, so it is cleared
    // in each round.
    forget("contact_framex");
    nova::UserDefaults::standard().set_string("contact_framex", stored);
    auto controller = open("contact_framex");
    EXPECT_EQ(default_size(*controller->window()), std::make_pair(800, 600));
    controller->show_window();
    EXPECT_TRUE(shown_at(*controller->window(), 800, 600));
    close_and_end(controller);
  }
}

TEST_F(WindowFramesTest, AMaximisedWindowReopensMaximised) {
  forget("maximised_framex");
  auto first = open("maximised_framex");
  first->window()->maximize();
  // There is no wait: the flag must be stored by the time maximize() returns, even though the
  // window was never shown.
  EXPECT_TRUE(VLMWindowState::stored_maximized("maximised_framex"));
  close_and_end(first);

  auto again = open("maximised_framex");
  EXPECT_TRUE(again->window()->is_maximized());
  close_and_end(again);
}

// An owner that holds each controller from its opening to its closing, so that dropping the owner
// also drops the references it kept.
class KeepingOwner : public VLMManageWindowControllerProtocol {
 public:
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& c) override { kept.push_back(c); }
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>& c) override {
    kept.erase(std::remove(kept.begin(), kept.end(), c), kept.end());
  }
  std::vector<std::shared_ptr<VLMGenericWindowController>> kept;
};

TEST_F(WindowFramesTest, ClosingAfterTheOwnerIsGoneStopsTheFrameAndEndsTheController) {
  forget("orphan_framex");
  LogCapture log;
  auto owner = std::make_shared<KeepingOwner>();
  auto controller = VLMGenericWindowController::create_window(owner, "orphan_framex", nullptr, nullptr);
  // Read now because the controller is gone by the time the log is searched for it.
  const std::string description = controller->description();
  std::weak_ptr<VLMGenericWindowController> weak = controller;
  controller->show_window();
  // Dropped before close(), so that the closing has no owner to report to.
  owner.reset();
  controller->close();
  // The test's reference still keeps the controller, so its window can be resized after closing.
  // An empty text afterwards shows that the size was no longer followed, and that showing the
  // window at its default size stored nothing.
  controller->window()->set_default_size(1000, 900);
  EXPECT_EQ(VLMWindowState::stored_frame_text("orphan_framex"), "");
  controller.reset();
  ASSERT_TRUE(wait_until([&] { return weak.expired(); }));
  EXPECT_NE(log.text().find("deinit " + description), std::string::npos);
}

// Two types without members of their own: the queries below select by type, so the type alone has
// to tell a composer from another controller.
class StandInComposer : public VLMViewController {};
class StandInOther : public VLMViewController {};

TEST_F(WindowFramesTest, ComposerQueriesSeeOnlyVisibleWindows) {
  auto shown_composer = std::make_shared<StandInComposer>();
  auto hidden_composer = std::make_shared<StandInComposer>();
  auto other = std::make_shared<StandInOther>();
  auto shown = VLMGenericWindowController::create_window(nullptr, "", shown_composer, nullptr);
  auto hidden = VLMGenericWindowController::create_window(nullptr, "", hidden_composer, nullptr);
  auto plain = VLMGenericWindowController::create_window(nullptr, "", other, nullptr);
  shown->set_content_view_controller(shown_composer);
  hidden->set_content_view_controller(hidden_composer);
  plain->set_content_view_controller(other);
  shown->show_window();
  plain->show_window();
  hidden->show_window();
  // Shown first and then hidden, so the window exists and has a controller but must be missing
  // from the visible ones.
  hidden->window()->set_visible(false);

  const auto visible = VLMWindowQueries::visible_windows();
  EXPECT_NE(std::find(visible.begin(), visible.end(), shown->window()), visible.end());
  EXPECT_NE(std::find(visible.begin(), visible.end(), plain->window()), visible.end());
  EXPECT_EQ(std::find(visible.begin(), visible.end(), hidden->window()), visible.end());
  // Hiding does not take a window out of this wider list.
  const auto every = VLMWindowQueries::windows_except_status_bar();
  EXPECT_NE(std::find(every.begin(), every.end(), hidden->window()), every.end());

  // The whole list is compared: hidden_composer is left out for its window and other for its type.
  EXPECT_EQ(VLMWindowQueries::composer_view_controllers<StandInComposer>(),
            std::vector<std::shared_ptr<StandInComposer>>{shown_composer});
  EXPECT_EQ(VLMWindowQueries::visible_composer_windows<StandInComposer>(), std::vector<Gtk::Window*>{shown->window()});
}

TEST_F(WindowFramesTest, FirstResponderWalksUpFromTheFocus) {
  // The main window is shared by the whole process, so it is cleared before the test and again at
  // its end.
  VLMWindowQueries::set_main_window(nullptr);
  EXPECT_EQ(VLMWindowQueries::first_responder_of_type<VLMViewController>(), nullptr);

  auto composer = std::make_shared<StandInComposer>();
  Gtk::Window main_window;
  Gtk::Button button("focus");
  composer->view();
  auto& root = dynamic_cast<VLMControllerView&>(composer->view());
  root.add_subview(button);
  main_window.set_child(root);
  main_window.present();
  VLMWindowQueries::set_main_window(&main_window);
  // A window without a focus widget has no chain.
  main_window.unset_focus();
  // Presenting may have given the button the focus, so its absence is confirmed before the query
  // relies on it.
  ASSERT_EQ(main_window.get_focus(), nullptr);
  EXPECT_EQ(VLMWindowQueries::first_responder_of_type<StandInComposer>(), nullptr);

  main_window.set_focus(button);
  ASSERT_EQ(main_window.get_focus(), &button);
  // The search climbs from the button to the root view and from there to the controller that owns
  // the view.
  EXPECT_EQ(VLMWindowQueries::first_responder_of_type<StandInComposer>(), composer);
  EXPECT_EQ(VLMWindowQueries::first_responder_of_type<StandInOther>(), nullptr);
  VLMWindowQueries::set_main_window(nullptr);
  // The button and the window live on the stack while the view belongs to the composer, so they
  // are taken apart before any of them is destroyed.
  root.remove_subview(button);
  main_window.unset_child();
}

// Runs the presenter on a clock that moves only when a test advances it, so delays can be checked
// to the millisecond without waiting. The scoped clock is released in TearDown.
class PresenterTest : public WindowFramesTest {
 protected:
  void SetUp() override {
    WindowFramesTest::SetUp();
    clock = std::make_shared<nova::ManualClock>();
    use = std::make_unique<nova::ScopedClock>(clock);
  }
  void TearDown() override { use.reset(); }
  // Looks only through the presenter's own list, so a controller shown as a sheet gives false.
  static bool presented(const std::shared_ptr<VLMViewController>& controller) {
    for (const auto& window_controller : VLMPresenterUtility::presented_window_controllers()) {
      if (window_controller->content_view_controller() == controller) return true;
    }
    return false;
  }
  std::shared_ptr<nova::ManualClock> clock;
  std::unique_ptr<nova::ScopedClock> use;
};

TEST_F(PresenterTest, ShownASecondAfterTheRequestAndGoneASecondAfterTheDismissal) {
  auto panel = std::make_shared<VLMViewController>();
  VLMPresenterUtility::present_after_delay(panel, nullptr, false);
  clock->advance(VLMPresenterUtility::delay - std::chrono::milliseconds(1));
  // Draining runs whatever is due already, so a false answer means the delay has not passed and
  // not that the work is still queued.
  nova::drain_main_queue();
  EXPECT_FALSE(presented(panel));
  clock->advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(wait_until([&] { return panel->window() && panel->window()->get_visible(); }));
  EXPECT_TRUE(presented(panel));

  bool completed = false;
  VLMPresenterUtility::dismiss_after_delay(panel, [&] { completed = true; });
  clock->advance(VLMPresenterUtility::delay - std::chrono::milliseconds(1));
  nova::drain_main_queue();
  EXPECT_FALSE(completed);
  EXPECT_TRUE(panel->window() && panel->window()->get_visible());
  clock->advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(wait_until([&] { return completed; }));
  // The completion may run before the window is gone, so the window and the list entry are awaited
  // separately.
  EXPECT_TRUE(wait_until([&] { return !presented(panel) && !panel->window(); }));
}

TEST_F(PresenterTest, ASheetIsDismissedByTheFallback) {
  auto parent = std::make_shared<VLMViewController>();
  Gtk::Window parent_window;
  parent_window.set_child(parent->view());
  parent_window.present();
  auto sheet = std::make_shared<VLMViewController>();
  // A parent makes the controller a sheet: its window is transient for the parent's window and
  // does not enter the presenter's list.
  VLMPresenterUtility::present(sheet, parent, false);
  ASSERT_TRUE(sheet->window());
  EXPECT_EQ(sheet->window()->get_transient_for(), &parent_window);
  EXPECT_FALSE(presented(sheet));

  LogCapture log;
  bool completed = false;
  // Being absent from the list, the sheet takes the path that logs a missing controller. The
  // completion has run when dismiss() returns, but the window goes later.
  VLMPresenterUtility::dismiss(sheet, [&] { completed = true; });
  EXPECT_TRUE(completed);
  EXPECT_NE(log.text().find("dismiss missing controller <VLMViewController: "), std::string::npos);
  EXPECT_TRUE(wait_until([&] { return !sheet->window(); }));
  parent_window.unset_child();
}

TEST_F(PresenterTest, ASheetWhoseParentClosedFirstIsStillDismissed) {
  auto parent = std::make_shared<VLMViewController>();
  auto parent_window = std::make_unique<Gtk::Window>();
  parent_window->set_child(parent->view());
  parent_window->present();
  auto sheet = std::make_shared<VLMViewController>();
  VLMPresenterUtility::present(sheet, parent, false);
  ASSERT_TRUE(sheet->window());
  // GTK destroys the sheet with its parent.
  parent_window->unset_child();
  parent_window.reset();
  bool completed = false;
  VLMPresenterUtility::dismiss(sheet, [&] { completed = true; });
  EXPECT_TRUE(completed);
  // A count of one means that the test's reference is the last, so nothing else still keeps the
  // sheet alive.
  EXPECT_TRUE(wait_until([&] { return !sheet->window() && sheet.use_count() == 1; }));
}

TEST_F(PresenterTest, AModalDismissalEndsTheRunBeforeClosing) {
  auto panel = std::make_shared<VLMViewController>();
  VLMPresenterUtility::present(panel, nullptr, true);
  ASSERT_TRUE(nova::ui::ModalRun::is_running());
  // Kept so that the same window can be asked after the dismissal, before the wait below runs the
  // main loop again.
  Gtk::Window* window = panel->window();
  ASSERT_TRUE(window);
  ASSERT_EQ(nova::ui::ModalRun::current_window(), window);
  EXPECT_TRUE(VLMPresenterUtility::presented_window_controllers().back()->modal);

  VLMPresenterUtility::dismiss(panel);
  // The run must have ended when dismiss() returns; leaving the list may take longer and is
  // awaited.
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
  // Stopped while open (a run that ends by its window closing leaves the window modal).
  EXPECT_FALSE(window->get_modal());
  EXPECT_FALSE(window->get_visible());
  EXPECT_TRUE(wait_until([&] { return !presented(panel); }));
}

TEST_F(PresenterTest, AWindowClosedByTheUserLeavesTheManager) {
  auto panel = std::make_shared<VLMViewController>();
  VLMPresenterUtility::present(panel, nullptr, false);
  ASSERT_TRUE(presented(panel));
  panel->window()->close();
  ASSERT_TRUE(wait_until([&] { return !presented(panel); }));

  LogCapture log;
  bool completed = false;
  // The closing already removed the entry, so this late dismissal finds nothing, yet its
  // completion must still run.
  VLMPresenterUtility::dismiss(panel, [&] { completed = true; });
  EXPECT_TRUE(completed);
  EXPECT_NE(log.text().find("dismiss missing controller"), std::string::npos);
}

// The keys that close a presented window: Escape cancels a sheet and a window modal for the
// application, Control+W closes a window of its own; either way the window closes as its close
// button closes it, its controller goes and a modal run ends.
TEST_F(PresenterTest, EscapeCancelsASheetAndControlWClosesAWindow) {
  auto parent = std::make_shared<VLMViewController>();
  Gtk::Window parent_window;
  parent_window.set_child(parent->view());
  parent_window.present();
  struct Case {
    const char* name;
    bool sheet;
    bool modal;
    const char* key;
  };
  for (const Case& c : {Case{"sheet, Escape", true, false, "Escape"}, Case{"window, Control+W", false, false, "ctrl+w"},
                        Case{"modal window, Escape", false, true, "Escape"}}) {
    auto panel = std::make_shared<VLMViewController>();
    VLMPresenterUtility::present(panel, c.sheet ? parent : nullptr, c.modal);
    Gtk::Window* window = panel->window();
    ASSERT_TRUE(window) << c.name;
    // The key goes to whichever window has the input focus, so the window must be mapped, focused
    // and active before it is pressed.
    ASSERT_TRUE(wait_until([&] { return window->get_mapped(); })) << c.name;
    ASSERT_TRUE(focus_window(panel->view())) << c.name;
    ASSERT_TRUE(wait_until([&] { return window->is_active(); })) << c.name;
    ASSERT_TRUE(press_key(c.key)) << c.name;
    EXPECT_TRUE(wait_until([&] { return !panel->window(); })) << c.name << ": still open";
    EXPECT_FALSE(presented(panel)) << c.name;
    // This matters for the modal case, where a run left behind would carry over past the closed
    // window.
    EXPECT_FALSE(nova::ui::ModalRun::is_running()) << c.name;
  }
  parent_window.unset_child();
}

class StandInGenerator : public VLMViewController, public VLMWindowGeneratorProtocol {
 public:
  std::optional<VLMSize> preferred_content_size() const override { return VLMSize{420, 310}; }
  std::unique_ptr<Gtk::Window> make_generated_window() override {
    auto window = std::make_unique<Gtk::Window>();
    made = window.get();
    return window;
  }
  // Points at the window without owning it; ownership went to the caller with the unique_ptr. Null
  // means that no window was ever asked for.
  Gtk::Window* made = nullptr;
};

TEST_F(PresenterTest, AWindowGeneratorGetsItsOwnWindowAtItsPreferredSize) {
  auto generator = std::make_shared<StandInGenerator>();
  VLMPresenterUtility::present(generator, nullptr, false);
  ASSERT_TRUE(generator->made);
  EXPECT_EQ(generator->window(), generator->made);
  // The preferred size of 420 by 310 must replace whatever size the generated window had.
  EXPECT_EQ(default_size(*generator->made), std::make_pair(420, 310));
  VLMPresenterUtility::dismiss(generator);
  EXPECT_TRUE(wait_until([&] { return !presented(generator); }));
}

}  // namespace
