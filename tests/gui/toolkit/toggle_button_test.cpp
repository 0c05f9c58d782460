// The three-picture toggle button: the picture of each state, and an unknown state keeping the
// picture shown.
#include "Toolkit/Helpers/VLMToggleButton.h"
#include "guisupport/GuiTest.h"

#include <gdkmm/pixbuf.h>
#include <gdkmm/texture.h>
#include <gtest/gtest.h>

using namespace nova::test;

namespace {

// Walks one button through a run of states and checks the picture after each step; every picture
// is a texture of its own, so comparing pointers tells them apart.
Glib::RefPtr<Gdk::Paintable> picture() {
  return Gdk::Texture::create_for_pixbuf(Gdk::Pixbuf::create(Gdk::Colorspace::RGB, true, 8, 4, 4));
}

TEST(ToggleButtonTest, EachStateShowsItsPictureAndAnyOtherKeepsTheLastOne) {
  ASSERT_TRUE(gtk_ready()) << "no display";
  VLMToggleButton button;
  button.on_image = picture();
  button.off_image = picture();
  button.mixed_image = picture();
  struct Case {
    int state;
    Glib::RefPtr<Gdk::Paintable> shown;
  };
  // The order matters: 2 expects the mixed picture left by -1, and 7 the off picture left by 0,
  // while state() still reports 2 and 7.
  const Case cases[] = {
      {-1, button.mixed_image}, {2, button.mixed_image}, {1, button.on_image},
      {0, button.off_image},    {7, button.off_image},   {-1, button.mixed_image},
  };
  for (const auto& c : cases) {
    button.set_state(c.state);
    EXPECT_EQ(button.state(), c.state);
    EXPECT_EQ(button.shown_image(), c.shown) << "state " << c.state;
  }
}

}  // namespace
