// The application delegate keeps one preferences and one contacts window.
#include "App/Delegate/VLMAppDelegate.h"
#include "Platform/System/UserDefaults.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

// Stands in for the preferences and contacts window controllers of their libraries.
class StandInKeptWindowController : public VLMGenericWindowController {
 protected:
  // The default constructor is protected, so it is this friendship that lets create_window, a
  // member of VLMGenericWindowController, build the object.
  friend class VLMGenericWindowController;
  StandInKeptWindowController() = default;
};

class AppWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    for (const char* key : {VLMAppDelegate::preference_frame_key, VLMAppDelegate::contact_frame_key}) {
      // Drops what an earlier run may have stored under the key, so each test starts from the same
      // defaults.
      nova::UserDefaults::standard().remove(key);
      VLMAppDelegate::install_window_factory(key, [this](const auto& owner, const std::string& frame_key) {
        made.push_back(frame_key);
        return VLMGenericWindowController::create_window<StandInKeptWindowController>(owner, frame_key, nullptr,
                                                                                      nullptr);
      });
    }
  }
  void TearDown() override {
    // The factories belong to the class, not to this delegate, and the installed lambda holds the
    // fixture's address. Emptying both keeps a later call from reaching a destroyed made.
    VLMAppDelegate::install_window_factory(VLMAppDelegate::preference_frame_key, {});
    VLMAppDelegate::install_window_factory(VLMAppDelegate::contact_frame_key, {});
  }
  std::vector<std::string> made;
  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
};

TEST_F(AppWindowsTest, OpeningAnOpenWindowBringsTheSameOneForward) {
  delegate->preference_out();
  ASSERT_TRUE(delegate->my_preference_controller);
  auto first = delegate->my_preference_controller;
  EXPECT_EQ(first->frame_name(), "preference_framex");
  EXPECT_TRUE(first->window()->get_visible());

  delegate->preference_out();
  // The same pointer and a single entry in made together show that the second request neither
  // replaced the controller nor built a spare one.
  EXPECT_EQ(delegate->my_preference_controller, first);
  EXPECT_EQ(made, std::vector<std::string>{"preference_framex"});

  delegate->open_contacts_window();
  ASSERT_TRUE(delegate->my_contact_controller);
  EXPECT_NE(delegate->my_contact_controller, first);
  EXPECT_EQ(made, (std::vector<std::string>{"preference_framex", "contact_framex"}));

  // Closed: the delegate lets go, the controller ends, and the next opening makes a new one.
  LogCapture log;
  // Read while the controller still exists; after the close only the weak pointer is left to ask.
  const std::string description = first->description();
  std::weak_ptr<VLMGenericWindowController> weak = first;
  // The test's own strong reference has to go first, or weak could never expire and the wait below
  // would time out.
  first.reset();
  delegate->my_preference_controller->close();
  ASSERT_TRUE(wait_until([&] { return weak.expired(); }));
  EXPECT_FALSE(delegate->my_preference_controller);
  EXPECT_TRUE(delegate->my_contact_controller);
  EXPECT_NE(log.text().find("deinit " + description), std::string::npos);
  delegate->preference_out();
  EXPECT_TRUE(delegate->my_preference_controller);
  // Three entries: preferences, contacts, then preferences again after the close.
  EXPECT_EQ(made.size(), 3u);
}

TEST_F(AppWindowsTest, WithoutAFactoryNothingOpens) {
  // Undoes what SetUp installed for this key; the empty made below confirms that the earlier
  // factory was not called.
  VLMAppDelegate::install_window_factory(VLMAppDelegate::preference_frame_key, {});
  delegate->preference_out();
  EXPECT_FALSE(delegate->my_preference_controller);
  EXPECT_TRUE(made.empty());
}

}  // namespace
