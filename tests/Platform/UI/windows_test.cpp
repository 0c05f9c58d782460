// Alerts, sheets, modal runs and the small window helpers.
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ModalRun.h"
#include "Platform/UI/Resources.h"
#include "Platform/UI/Sheet.h"
#include "Platform/UI/UriLauncher.h"
#include "Platform/UI/WeakWindow.h"
#include "Platform/UI/WindowDisposal.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gdkmm/texture.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

// Drives the window helpers against real GTK widgets, so each test makes or presents windows where
// it needs them, lets the main loop turn through wait_until, and then reads widget state or what a
// callback recorded. A test gets at an alert from outside: visible_alert finds the dialog among
// the toplevels, and the test answers it by response id or by key. ModalRun and the URI launcher
// are state shared by the whole program, which is why TearDown ends leftover runs and resets the
// launcher before the next test starts.
class WindowsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no widget is made without a
  // display.
  void SetUp() override { ASSERT_TRUE(gtk_ready()) << "no display"; }
  void TearDown() override {
    while (nova::ui::ModalRun::is_running()) nova::ui::ModalRun::stop();
    // The launcher set in the URI test captures a vector local to that test, so it must not stay
    // installed once the test has returned.
    nova::ui::set_uri_launcher({});
  }

  // Polls for up to five seconds and returns null if no alert shows up, so callers assert on the
  // result. The pointer is borrowed: the dialog is deleted from the main loop after it has been
  // answered.
  Gtk::MessageDialog* visible_alert() {
    Gtk::MessageDialog* found = nullptr;
    wait_until([&] {
      for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
        // An answered dialog stays among the toplevels, hidden, until the main loop deletes it, so
        // only a visible one counts.
        if (dialog->get_visible()) found = dialog;
      }
      return found != nullptr;
    }, std::chrono::seconds(5));
    return found;
  }
};

TEST_F(WindowsTest, AnAlertAnswersWithTheButtonPressedOrMinusOneWhenDismissed) {
  Gtk::Window parent;
  parent.present();
  // A button answers with its index, so 0 and 2 pass through unchanged. DELETE_EVENT is a negative
  // id that GTK uses for a dialog closed without a button, and it must arrive as -1.
  struct Case {
    int response;
    int expected;
  } cases[] = {{0, 0}, {2, 2}, {static_cast<int>(Gtk::ResponseType::DELETE_EVENT), -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.response);
    // Neither a button index nor -1, so an answer that was never written cannot pass for a real
    // one.
    int answer = -100;
    int calls = 0;
    nova::ui::show_alert({"Delete the message?", "It cannot be undone.", {"Cancel", "Keep", "Delete"},
                          nova::ui::AlertStyle::question},
                         &parent, [&](int button) {
                           answer = button;
                           ++calls;
                         });
    Gtk::MessageDialog* alert = visible_alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->property_text().get_value(), "Delete the message?");
    EXPECT_EQ(alert->property_secondary_text().get_value(), "It cannot be undone.");
    EXPECT_EQ(alert->get_transient_for(), &parent);
    EXPECT_TRUE(alert->get_modal());
    EXPECT_EQ(calls, 0);  // nothing waits: the answer comes later
    // Emits the response signal directly, so the callback has already run when the next line
    // counts the calls.
    alert->response(c.response);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, c.expected);
    // The dialog is gone once the main loop has run.
    EXPECT_TRUE(wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); }));
  }
}

// From the keyboard: Escape cancels the alert (it answers as dismissed), Return takes its
// default button, the first.
TEST_F(WindowsTest, EscapeCancelsAnAlertAndReturnTakesItsFirstButton) {
  Gtk::Window parent;
  parent.present();
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"Escape", -1}, {"Return", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int answer = -100;
    int calls = 0;
    nova::ui::show_alert({"Quit with a draft open?", "", {"Save", "Discard", "Cancel"}, nova::ui::AlertStyle::question},
                         &parent, [&](int button) {
                           answer = button;
                           ++calls;
                         });
    Gtk::MessageDialog* alert = visible_alert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(focus_window(*alert));
    // A key goes to the active window, so pressing it before the alert is active could send it
    // elsewhere.
    ASSERT_TRUE(wait_until([&] { return alert->is_active(); }));
    ASSERT_TRUE(press_key(c.key));
    // Unlike a direct response(), the key arrives as an event, so the main loop has to turn before
    // the answer is there.
    ASSERT_TRUE(wait_until([&] { return calls > 0; }));
    EXPECT_EQ(answer, c.expected);
    EXPECT_TRUE(wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); }));
    // Counted again after the dialog is gone, because its destruction must not deliver a second
    // answer.
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(WindowsTest, AnAlertAnswersOnceThoughTheDialogIsAnsweredAgainBeforeItIsGone) {
  Gtk::Window parent;
  parent.present();
  int answer = -100;
  int calls = 0;
  nova::ui::show_alert({"Send now?", "", {"Cancel", "Send"}}, &parent, [&](int button) {
    answer = button;
    ++calls;
  });
  Gtk::MessageDialog* alert = visible_alert();
  ASSERT_NE(alert, nullptr);
  alert->response(1);
  // The hidden dialog waits for its deletion; a close request now must change nothing.
  alert->response(static_cast<int>(Gtk::ResponseType::DELETE_EVENT));
  // Checked before the main loop turns and once more after the deletion: neither the second
  // response nor the destruction may reach the callback.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); }));
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowsTest, AnAlertGoesWithItsParentWindow) {
  // In the first round the destruction of the parent is itself the dismissal and must answer -1.
  // In the second the answer 1 is already given and only the pending deletion of the dialog is
  // left to collide with the parent's.
  for (const bool answered_first : {false, true}) {
    SCOPED_TRACE(answered_first ? "answered, deletion still waiting" : "still shown");
    // Made with new because delete_window takes it over; a window on the stack would be destroyed
    // a second time at the end of the scope.
    auto* parent = new Gtk::Window();
    parent->present();
    int answer = -100;
    int calls = 0;
    nova::ui::show_alert({"Discard the draft?", "", {"Keep", "Discard"}}, parent, [&](int button) {
      answer = button;
      ++calls;
    });
    Gtk::MessageDialog* alert = visible_alert();
    ASSERT_NE(alert, nullptr);
    // Whatever is left of the alert once GTK has destroyed it with its parent must not call into GTK.
    const GLogLevelFlags fatal = g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    if (answered_first) alert->response(1);
    nova::ui::delete_window(parent);
    EXPECT_TRUE(wait_until([&] { return calls > 0 && toplevels<Gtk::MessageDialog>().empty(); }));
    nova::drain_main_queue();  // the deletion that waits for the main loop, too
    // While criticals are fatal, one of them aborts the whole test process, so the former mask is
    // put back before anything else runs.
    g_log_set_always_fatal(fatal);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(answer, answered_first ? 1 : -1);
  }
}

TEST_F(WindowsTest, ASheetIsAModalChildOfItsParent) {
  Gtk::Window parent;
  Gtk::Window sheet;
  parent.present();
  nova::ui::present_as_sheet(sheet, parent);
  EXPECT_TRUE(nova::ui::is_sheet_of(sheet, parent));
  EXPECT_TRUE(sheet.get_visible());
  // The relation has a direction: the parent is not a sheet of its own sheet.
  EXPECT_FALSE(nova::ui::is_sheet_of(parent, sheet));
}

TEST_F(WindowsTest, ModalRunsEndByStopOrByClosingAndNest) {
  Gtk::Window outer;
  Gtk::Window inner;
  // Closing then only hides the windows, which live on the stack and are still inspected
  // afterwards.
  outer.set_hide_on_close(true);
  inner.set_hide_on_close(true);
  std::vector<std::string> ended;
  nova::ui::ModalRun::begin(outer, [&] { ended.push_back("outer"); });
  EXPECT_TRUE(outer.get_visible());
  EXPECT_TRUE(outer.get_modal());
  // Begun while the outer run is still open, so the runs stack up and current_window names the top
  // one.
  nova::ui::ModalRun::begin(inner, [&] { ended.push_back("inner"); });
  EXPECT_EQ(nova::ui::ModalRun::current_window(), &inner);

  // Stop ends the innermost: its window stays open and is no longer modal.
  nova::ui::ModalRun::stop();
  EXPECT_EQ(ended, std::vector<std::string>{"inner"});
  EXPECT_TRUE(inner.get_visible());
  EXPECT_FALSE(inner.get_modal());
  EXPECT_EQ(nova::ui::ModalRun::current_window(), &outer);

  // Closing the window ends its run, once.
  outer.close();
  EXPECT_EQ(ended, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
  // With no run left, stop must do nothing; a second "outer" in the list would show that a
  // finished run was ended again.
  nova::ui::ModalRun::stop();
  EXPECT_EQ(ended.size(), 2u);
}

TEST_F(WindowsTest, AWeakWindowReadsNullOnceTheWindowIsGone) {
  auto* window = new Gtk::Window();
  nova::ui::WeakWindow weak(window);
  EXPECT_EQ(weak.get(), window);
  window->present();
  nova::ui::delete_window(window);
  // Read without turning the main loop, so the weak pointer has to be null as soon as
  // delete_window returns.
  EXPECT_EQ(weak.get(), nullptr);
  EXPECT_FALSE(nova::ui::WeakWindow());
}

TEST_F(WindowsTest, AModalWindowClosedAndDeletedAtOnceLeavesNothingBehind) {
  // GTK 4.8 would call into the freed window from its surface's next layout.
  for (int round = 0; round < 3; ++round) {
    auto* window = new Gtk::Window();
    window->set_hide_on_close(true);
    nova::ui::ModalRun::begin(*window);
    // The window needs to be mapped first, since only then does it have a live surface with
    // layouts still to come.
    ASSERT_TRUE(wait_until([&] { return window->get_mapped(); }));
    nova::ui::ModalRun::stop();
    window->close();
    spin_for(std::chrono::milliseconds(1));
    nova::ui::delete_window(window);
    // Gives a pending layout time to run after the deletion. There is nothing to compare here: the
    // test passes when no round crashes.
    spin_for(std::chrono::milliseconds(50));
  }
}

TEST_F(WindowsTest, OpeningAUriNeedsAnAbsoluteUri) {
  std::vector<std::string> launched;
  // Stands in for the desktop's launcher and records what gets through, so no browser is opened.
  nova::ui::set_uri_launcher([&](const std::string& uri) {
    launched.push_back(uri);
    return true;
  });
  EXPECT_TRUE(nova::ui::open_uri("https://example.org/terms"));
  EXPECT_FALSE(nova::ui::open_uri("example.org/terms"));
  EXPECT_FALSE(nova::ui::open_uri(""));
  // The two refused texts must not have reached the launcher at all, besides being answered with
  // false.
  EXPECT_EQ(launched, std::vector<std::string>{"https://example.org/terms"});
}

TEST_F(WindowsTest, ImagesComeFromTheBuiltInResources) {
  auto icon = nova::ui::image_named("velnova_icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->get_width(), 256);
  EXPECT_EQ(icon->get_height(), 256);
  // An unknown name gives null instead of an error, so callers test the image before using it.
  EXPECT_FALSE(nova::ui::image_named("no_such_image"));
  EXPECT_EQ(nova::ui::resource_path("/Images/a.png"), "/org/novamail/Nova/Images/a.png");
}

}  // namespace
