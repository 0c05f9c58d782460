// The suggestion popover under a text field: it never takes the typing away from the field, it
// is as wide as the field, and it closes on a press outside the field or when the window stops
// being active, but not on a press in the field.
#include "Toolkit/Helpers/VLMSuggestionPopover.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

using namespace nova::test;

namespace {

// An entry hands the focus to a text widget inside it, so the focused widget is usually a
// descendant of the field and comparing with the field alone would fail. With no focus at all the
// answer is false.
bool focus_within(Gtk::Window& window, Gtk::Widget& widget) {
  Gtk::Widget* focus = window.get_focus();
  return focus && (focus == &widget || focus->is_ancestor(widget));
}

// A window with the field above a list stand-in, the field focused.
struct Rig {
  Rig() {
    field.set_size_request(300, -1);
    // Keeps the field from stretching to the 400-pixel window, so a popover as wide as the field
    // can be told from one as wide as the window.
    field.set_halign(Gtk::Align::START);
    box.append(field);
    other.set_size_request(300, 200);
    box.append(other);
    window.set_child(box);
    window.set_default_size(400, 300);
  }
  // The window leaves the screen before the widgets inside it are destroyed.
  ~Rig() { window.hide(); }
  // Declared first and so destroyed last, after the box, field and button it shows.
  Gtk::Window window;
  Gtk::Box box{Gtk::Orientation::VERTICAL};
  Gtk::Entry field;
  Gtk::Button other{"list"};
};

class SuggestionPopoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    rig = std::make_unique<Rig>();
    rig->window.present();
    // Each step needs the one before: a mapped window can be given the input focus, that makes it
    // active, and then the field can take the keys. The popover closes when its window is
    // inactive, so it is made only after all this.
    ASSERT_TRUE(wait_until([&] { return field().get_mapped() && field().get_width() > 0; }));
    ASSERT_TRUE(focus_window(field()));
    ASSERT_TRUE(wait_until([&] { return window().is_active(); }));
    field().grab_focus();
    ASSERT_TRUE(wait_until([&] { return focus_within(window(), field()); }));

    popover = std::make_unique<VLMSuggestionPopover>(field());
    suggestions = Gtk::make_managed<Gtk::Label>("ann@example.org");
    popover->set_content(*suggestions);
    // Counts calls instead of setting a flag, so that closing twice would be noticed.
    popover->on_closed = [this] { ++closed; };
  }
  void TearDown() override {
    // The popover is attached to the rig's field, so it goes first.
    popover.reset();
    rig.reset();
  }
  Gtk::Window& window() { return rig->window; }
  Gtk::Entry& field() { return rig->field; }
  Gtk::Button& other() { return rig->other; }

  std::unique_ptr<Rig> rig;
  std::unique_ptr<VLMSuggestionPopover> popover;
  Gtk::Label* suggestions = nullptr;
  int closed = 0;
};

TEST_F(SuggestionPopoverTest, TypingStaysInTheFieldWhileItIsShownAsWideAsTheField) {
  popover->show(220);
  ASSERT_TRUE(wait_until([&] { return popover->widget().get_mapped(); }));
  // Two frames give the popover time to take the focus, if it were going to, before the checks.
  ASSERT_TRUE(wait_frames(popover->widget(), 2));
  EXPECT_TRUE(focus_within(window(), field()));
  EXPECT_TRUE(window().is_active());
  ASSERT_TRUE(press_key("a"));
  ASSERT_TRUE(wait_until([&] { return field().get_text() == "a"; }));
  EXPECT_TRUE(popover->is_shown());
  EXPECT_EQ(closed, 0);

  Gtk::Widget* label = suggestions;
  ASSERT_NE(label, nullptr);
  int width = 0, height = 0;
  // The popover passes its size to the content as a size request: the field's width, and the
  // height given to show().
  label->get_size_request(width, height);
  EXPECT_EQ(width, field().get_width());
  EXPECT_EQ(height, 220);

  // No rows hides it without closing it; rows again bring it back.
  popover->show(0);
  // Being shown and being on screen are separate: with height 0 the widget is unmapped, yet
  // is_shown() stays true and on_closed is not called.
  ASSERT_TRUE(wait_until([&] { return !popover->widget().get_mapped(); }));
  EXPECT_TRUE(popover->is_shown());
  popover->show(40);
  ASSERT_TRUE(wait_until([&] { return popover->widget().get_mapped(); }));
  EXPECT_EQ(closed, 0);
}

TEST_F(SuggestionPopoverTest, APressInTheFieldKeepsItAndOneElsewhereClosesIt) {
  popover->show(100);
  ASSERT_TRUE(wait_until([&] { return popover->widget().get_mapped(); }));
  ASSERT_TRUE(click_at(field(), 20, field().get_height() / 2.0));
  // There is no event to wait for when nothing should happen, so two frames are allowed for a
  // wrong closing to turn up.
  ASSERT_TRUE(wait_frames(field(), 2));
  EXPECT_TRUE(popover->is_shown());
  EXPECT_EQ(closed, 0);

  // Presses 10 pixels above the lower edge of the button, which asks for at least 200 pixels of
  // height. A list 100 high under the field does not reach that far, so the press lands outside
  // it.
  ASSERT_TRUE(click_at(other(), other().get_width() / 2.0, other().get_height() - 10.0));
  ASSERT_TRUE(wait_until([&] { return closed == 1; }));
  EXPECT_FALSE(popover->is_shown());
  ASSERT_TRUE(wait_until([&] { return !popover->widget().get_mapped(); }));
}

TEST_F(SuggestionPopoverTest, TheWindowTurningInactiveClosesIt) {
  popover->show(100);
  ASSERT_TRUE(wait_until([&] { return popover->widget().get_mapped(); }));
  Gtk::Window second;
  second.set_default_size(100, 100);
  second.present();
  // X gives the input focus only to a window that is on screen, so mapping is awaited before the
  // focus is moved.
  ASSERT_TRUE(wait_until([&] { return second.get_mapped(); }));
  ASSERT_TRUE(focus_window(second));
  // The second window taking the focus is what turns the first inactive; no press is involved in
  // this closing.
  ASSERT_TRUE(wait_until([&] { return closed == 1; }));
  EXPECT_FALSE(popover->is_shown());
  second.hide();
}

}  // namespace
