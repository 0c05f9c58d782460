// Errors shown to the user: after a hop to the main queue, an alert titled with the
// application's display title and carrying the error's text, on the controller's window, on the
// given window, else modal for the application.
#include "Core/Config/VLMAppDisplayTitle.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <thread>

using namespace nova::test;

namespace {

class ErrorPresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    // The title is a global that every alert reads, so it is saved here, given a known value for
    // the checks, and put back in TearDown.
    saved_title_ = app_display_title;
    app_display_title = "Nova Test";
  }
  void TearDown() override {
    // Answers whatever alert a test left open, including after a failed assertion. Dialogs that
    // are not visible are not answered, only waited for below.
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) {
      if (dialog->get_visible()) dialog->response(Gtk::ResponseType::DELETE_EVENT);
    }
    // An alert does not have to vanish within its response. One left over would break the next
    // test's check that no dialog exists, or be taken for that test's own.
    EXPECT_TRUE(wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); }, std::chrono::seconds(5)));
    app_display_title = saved_title_;
  }

  // The alert that appears, once the main loop has run.
  Gtk::MessageDialog* shown_alert() {
    // Returns null if nothing becomes visible within five seconds, so callers assert before using
    // it. With several visible dialogs the last one listed wins, which is why tests keep to one at
    // a time.
    Gtk::MessageDialog* found = nullptr;
    wait_until([&] {
      auto dialogs = toplevels<Gtk::MessageDialog>();
      for (auto* dialog : dialogs) {
        if (dialog->get_visible()) found = dialog;
      }
      return found != nullptr;
    }, std::chrono::seconds(5));
    return found;
  }

  std::string saved_title_;
};

TEST_F(ErrorPresentationTest, WithoutWindowAnApplicationModalAlertAfterTheCallerReturns) {
  VLMErrorUtility::present_error(data_error::missing_account);
  // Nothing yet: the alert waits for the main queue.
  EXPECT_TRUE(toplevels<Gtk::MessageDialog>().empty());
  Gtk::MessageDialog* alert = shown_alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->property_text().get_value(), "Nova Test");
  EXPECT_EQ(alert->property_secondary_text().get_value(), "A generic error has occured");
  // No parent but still modal: together these two checks mean modal for the application and not a
  // sheet.
  EXPECT_EQ(alert->get_transient_for(), nullptr);
  EXPECT_TRUE(alert->get_modal());
}

TEST_F(ErrorPresentationTest, FromAnyThread) {
  // The thread is joined before the main loop gets a turn, so the alert must be built on the main
  // thread from what was queued, with nothing left of the caller's stack.
  std::thread([] { VLMErrorUtility::present_error(js_error::invalid_action); }).join();
  Gtk::MessageDialog* alert = shown_alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->property_secondary_text().get_value(), "Invalid Action");
}

TEST_F(ErrorPresentationTest, ASheetOnTheControllersWindowElseOnTheGivenWindow) {
  Gtk::Window controller_window;
  Gtk::Window given_window;
  controller_window.present();
  given_window.present();
  auto shown = std::make_shared<VLMViewController>();
  controller_window.set_child(shown->view());
  auto loaded_alone = std::make_shared<VLMViewController>();
  loaded_alone->view();  // loaded, but in no window
  auto never_loaded = std::make_shared<VLMViewController>();

  // The controller's window wins only when its view is loaded and sits in a window. Otherwise the
  // given window is used, and a null expected_parent stands for the application-modal alert. In
  // the first case both windows are available and controller_window is expected.
  struct Case {
    const char* name;
    std::shared_ptr<VLMViewController> controller;
    Gtk::Window* window;
    Gtk::Window* expected_parent;
  } cases[] = {
      {"controller in a window", shown, &given_window, &controller_window},
      {"controller without a window", loaded_alone, &given_window, &given_window},
      {"controller not loaded", never_loaded, &given_window, &given_window},
      {"window only", nullptr, &given_window, &given_window},
      {"controller only, no window", loaded_alone, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure inside the loop, which the line number alone would not
    // tell.
    SCOPED_TRACE(c.name);
    VLMErrorUtility::present_error(data_error::account_mail_already_exist, c.controller, c.window);
    Gtk::MessageDialog* alert = shown_alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->get_transient_for(), c.expected_parent);
    EXPECT_EQ(alert->property_text().get_value(), "Nova Test");
    EXPECT_EQ(alert->property_secondary_text().get_value(), "Account already present");
    alert->response(0);
    // Gone before the next case shows its own.
    ASSERT_TRUE(wait_until([] { return toplevels<Gtk::MessageDialog>().empty(); }));
  }
  // The controller is declared after the window and released before it, so its view is taken out
  // of the window first.
  controller_window.unset_child();
}

TEST_F(ErrorPresentationTest, AWindowClosedBeforeTheHopGivesAnApplicationModalAlert) {
  // On the heap so that the test can choose the moment it dies.
  auto* window = new Gtk::Window();
  window->present();
  VLMErrorUtility::present_error(imap_error::missing_session, nullptr, window);
  // The request is still queued at this point. When it runs, the window pointer it was given no
  // longer leads to an object, so the hop has to notice that and fall back to an alert without a
  // parent.
  delete window;
  Gtk::MessageDialog* alert = shown_alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->get_transient_for(), nullptr);
  // An enumeration without messages of its own gets the generic text naming it.
  EXPECT_NE(std::string(alert->property_secondary_text().get_value()).find("imap_error"), std::string::npos);
}

TEST_F(ErrorPresentationTest, TheProtocolsDefaultIsAnApplicationModalAlert) {
  // Overrides nothing, so the call below runs the protocol's own show_error.
  struct Reporter : VLMErrorProtocol {};
  Reporter reporter;
  reporter.show_error(data_error::invalid_email);
  Gtk::MessageDialog* alert = shown_alert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->get_transient_for(), nullptr);
  EXPECT_EQ(alert->property_secondary_text().get_value(), "Invalid Email");
}

}  // namespace
