// GTK's input values as the layers read them, and the event each window delivers.
#include "Platform/Layer/Gtk/CurrentEvent.h"
#include "Platform/Layer/Gtk/InputTranslation.h"

#include <gtest/gtest.h>

namespace nova::layer {
namespace {

// The table fixes which GDK modifier becomes which flag: Control turns into command, Alt into
// option, and both Super and Meta into control. The last row holds a mouse button down as well and
// still expects just shift and option, so button bits in the state must add no flag.
TEST(InputTranslation, ModifiersMapToTheLayersFlags) {
  struct Case {
    unsigned state;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {0, 0},
      {GDK_SHIFT_MASK, modifier_shift},
      {GDK_CONTROL_MASK, modifier_command},
      {GDK_ALT_MASK, modifier_option},
      {GDK_SUPER_MASK, modifier_control},
      {GDK_META_MASK, modifier_control},
      {GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_BUTTON1_MASK, modifier_shift | modifier_option},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modifiers_from_gdk(static_cast<GdkModifierType>(c.state)), c.flags) << c.state;
  }
}

// Both kinds of scroll flip GDK's sign. A wheel's dy of 1 gives delta_y -1 and leaves the precise
// deltas at 0. Surface pixels go negated into the precise deltas and, divided by 8, into the plain
// ones: dy -16 gives 16 and 2.
TEST(InputTranslation, AWheelNotchDownIsMinusOneAndSurfacePixelsArePreciseDeltas) {
  struct Case {
    ScrollUnit unit;
    double dx;
    double dy;
    double delta_x;
    double delta_y;
    double precise_x;
    double precise_y;
  };
  const Case cases[] = {
      {ScrollUnit::wheel, 0, 1, 0, -1, 0, 0},
      {ScrollUnit::wheel, -1, 0, 1, 0, 0, 0},
      {ScrollUnit::surface, 4, -16, -0.5, 2, -4, 16},
  };
  for (const auto& c : cases) {
    // A new event for each row keeps the deltas of one case from showing up in the next.
    InputEvent event;
    // The unit must be set before the call, which learns from the event how to read dx and dy.
    event.unit = c.unit;
    set_scroll_deltas(event, c.dx, c.dy);
    EXPECT_DOUBLE_EQ(event.delta_x, c.delta_x);
    EXPECT_DOUBLE_EQ(event.delta_y, c.delta_y);
    EXPECT_DOUBLE_EQ(event.scrolling_delta_x, c.precise_x);
    EXPECT_DOUBLE_EQ(event.scrolling_delta_y, c.precise_y);
  }
  EXPECT_EQ(scroll_unit_from_gdk(GDK_SCROLL_UNIT_SURFACE), ScrollUnit::surface);
  EXPECT_EQ(scroll_source_from_gdk(GDK_SOURCE_TOUCHPAD), ScrollSource::touchpad);
  EXPECT_EQ(scroll_source_from_gdk(GDK_SOURCE_MOUSE), ScrollSource::mouse);
}

TEST(InputTranslation, KeysTellWhatTheyTypeAndModifierKeysAreKnown) {
  EXPECT_EQ(characters_for_key(GDK_KEY_a), "a");
  EXPECT_EQ(characters_for_key(GDK_KEY_eacute), "é");
  // A key that types nothing gives an empty string, not its name.
  EXPECT_EQ(characters_for_key(GDK_KEY_Left), "");
  EXPECT_TRUE(is_modifier_key(GDK_KEY_Shift_L));
  EXPECT_TRUE(is_modifier_key(GDK_KEY_Control_R));
  EXPECT_FALSE(is_modifier_key(GDK_KEY_Return));
}

TEST(CurrentEvent, EachWindowHasTheEventItDeliversUntilTheDeliveryEnds) {
  int window_a = 0;
  int window_b = 0;
  InputEvent press;
  press.kind = InputKind::left_mouse_down;
  InputEvent key;
  key.kind = InputKind::key_down;
  EXPECT_EQ(CurrentEvent::of_window(&window_a), nullptr);
  {
    CurrentEvent::Scope outer(&window_a, press);
    EXPECT_EQ(CurrentEvent::of_window(&window_a), &press);
    EXPECT_EQ(CurrentEvent::of_window(&window_b), nullptr);
    {
      // A delivery nested in another for the same window hides the outer event. When the inner
      // scope ends the press is current again, rather than nothing. The comparisons are by
      // address, so the scope hands out the caller's own event.
      CurrentEvent::Scope inner(&window_a, key);
      EXPECT_EQ(CurrentEvent::of_window(&window_a), &key);
    }
    EXPECT_EQ(CurrentEvent::of_window(&window_a), &press);
  }
  EXPECT_EQ(CurrentEvent::of_window(&window_a), nullptr);
  EXPECT_EQ(CurrentEvent::of_window(nullptr), nullptr);
}

}  // namespace
}  // namespace nova::layer
