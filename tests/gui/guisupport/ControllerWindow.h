// A fixture that shows a hosting controller's view in a window (400 × 300 unless given) and waits
// until its host widget is mapped at that size and has drawn twice.
#pragma once

#include "Toolkit/Layer/OVLNSControllerView.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>

namespace nova::test {

template <class Controller, int width = 400, int height = 300>
class ControllerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->set_child(controller->view());
    window->present();
    host = controller->host_view();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(
        wait_until([&] { return host->get_mapped() && host->get_width() == width && host->get_height() == height; }));
    ASSERT_TRUE(wait_frames(*host, 2));
  }
  void TearDown() override {
    if (window) {
      window->unset_child();
      window->destroy();
    }
  }

  std::shared_ptr<Controller> controller = std::make_shared<Controller>();
  std::unique_ptr<Gtk::Window> window;
  OVLNSControllerView* host = nullptr;
};

}  // namespace nova::test
