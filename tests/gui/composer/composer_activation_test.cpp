// Nova activated again (a second launch, the desktop's activation) while a composer window is
// open behind the main window: the composer comes to the front, active, and the main window,
// visible, is left as it is.
#include "ComposerFixture.h"

#include "App/Delegate/VLMAppDelegate.h"
#include "App/Main/VLMMainWindow.h"

#include <gtkmm/window.h>

namespace {

using nova::test::wait_until;

class ComposerActivationTest : public ComposerFixture {
 protected:
  void SetUp() override {
    ComposerFixture::SetUp();
    delegate->window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    delegate->post_load_targets.clear_badge = [] {};
  }
  void TearDown() override {
    if (delegate->window) delegate->window->hide();
    delegate->window.reset();
    ComposerFixture::TearDown();
  }

  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
};

TEST_F(ComposerActivationTest, AnOpenComposerWindowComesForwardActive) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  Gtk::Window* composer_window = composer->window();
  ASSERT_TRUE(wait_until([&] { return composer_window->is_active(); }));
  VLMMainWindow& main_window = *delegate->window;
  main_window.present();
  ASSERT_TRUE(wait_until([&] { return main_window.is_active(); }));
  ASSERT_TRUE(composer_window->get_visible());

  delegate->application_activated();
  EXPECT_TRUE(wait_until([&] { return composer_window->is_active(); }));
  EXPECT_TRUE(main_window.get_visible());
}

}  // namespace
