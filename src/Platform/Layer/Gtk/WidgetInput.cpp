/*
 * Listens to five GTK controllers, makes an InputEvent from each signal that matters and hands it
 * to the delegate at once. The click gesture opens a press; the drag gesture carries its moves and
 * closes it. pressed_ links them: pressed() sets it, drag_ended() clears it, and in between it
 * keeps the motion controller quiet. pointer_ remembers the last position, for signals that bring
 * none, such as scrolls, keys and leaving.
 */
#include "Platform/Layer/Gtk/WidgetInput.h"

#include "Platform/Layer/Gtk/InputTranslation.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/widget.h>

namespace nova::layer {

WidgetInput::WidgetInput(Gtk::Widget& widget, Delegate& delegate)
    : delegate_(delegate), phases_(std::make_unique<ScrollPhases>([this](InputEvent& ended) {
        ended.point = pointer_;
        delegate_.deliver(ended);
      })) {
  click_ = Gtk::GestureClick::create();
  // Button 0 means any button; pressed() then sorts out which ones count.
  click_->set_button(0);
  connections_.push_back(click_->signal_pressed().connect(sigc::mem_fun(*this, &WidgetInput::pressed)));
  widget.add_controller(click_);

  drag_ = Gtk::GestureDrag::create();
  drag_->set_button(0);
  connections_.push_back(drag_->signal_drag_update().connect(sigc::mem_fun(*this, &WidgetInput::drag_updated)));
  connections_.push_back(drag_->signal_drag_end().connect(sigc::mem_fun(*this, &WidgetInput::drag_ended)));
  widget.add_controller(drag_);
  // Grouped gestures share their claim on a press: without this, the claim in pressed() would
  // cancel the drag gesture and no release would arrive. GTK groups only gestures of the same
  // widget, so both are added to it first.
  drag_->group(click_);

  motion_ = Gtk::EventControllerMotion::create();
  connections_.push_back(motion_->signal_enter().connect([this](double x, double y) {
    pointer_ = {x, y};
    auto event = event_from(*motion_, InputKind::mouse_entered, pointer_);
    delegate_.deliver(event);
  }));
  connections_.push_back(motion_->signal_leave().connect([this] {
    auto event = event_from(*motion_, InputKind::mouse_exited, pointer_);
    delegate_.deliver(event);
  }));
  connections_.push_back(motion_->signal_motion().connect([this](double x, double y) {
    pointer_ = {x, y};
    // While a button is down the drag gesture reports the moves.
    if (pressed_ != MouseButton::none) return;
    auto event = event_from(*motion_, InputKind::mouse_moved, pointer_);
    delegate_.deliver(event);
  }));
  widget.add_controller(motion_);

  scroll_ = Gtk::EventControllerScroll::create();
  scroll_->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
  connections_.push_back(scroll_->signal_scroll().connect(
      [this](double dx, double dy) {
        auto event = event_from(*scroll_, InputKind::scroll_wheel, pointer_);
        auto* gtk_scroll = GTK_EVENT_CONTROLLER_SCROLL(scroll_->gobj());
        event.unit = scroll_unit_from_gdk(gtk_event_controller_scroll_get_unit(gtk_scroll));
        // Without a current event or a device, the source keeps its default, mouse.
        if (GdkEvent* current = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(gtk_scroll))) {
          if (GdkDevice* device = gdk_event_get_device(current)) {
            event.source = scroll_source_from_gdk(gdk_device_get_source(device));
          }
        }
        // The unit and the source are set before these calls, and the delegate comes last, so it
        // sees the deltas and the gesture phase. Its answer goes back to GTK, where true ends the
        // scroll here.
        set_scroll_deltas(event, dx, dy);
        phases_->scroll(event);
        return delegate_.deliver(event);
      },
      true));
  connections_.push_back(scroll_->signal_scroll_end().connect([this] { phases_->scroll_ended(); }));
  widget.add_controller(scroll_);

  key_ = Gtk::EventControllerKey::create();
  connections_.push_back(key_->signal_key_pressed().connect(
      [this](guint key_value, guint, Gdk::ModifierType state) {
        return key(key_value, static_cast<unsigned>(state), true);
      },
      true));
  // GTK's release signal takes no answer, so the delegate's result counts for key presses only.
  connections_.push_back(key_->signal_key_released().connect([this](guint key_value, guint, Gdk::ModifierType state) {
    key(key_value, static_cast<unsigned>(state), false);
  }));
  widget.add_controller(key_);
}

// The widget keeps its controllers until it goes; from now on they reach nothing.
WidgetInput::~WidgetInput() {
  // The slots capture this, and the widget can outlive this object, so they are cut off first.
  for (auto& connection : connections_) connection.disconnect();
  // Dropped here, while the other members still exist, because its callback uses pointer_ and
  // delegate_.
  phases_.reset();
}

InputEvent WidgetInput::event_from(Gtk::EventController& controller, InputKind kind, Point point) const {
  InputEvent event;
  event.kind = kind;
  event.point = point;
  auto* gtk_controller = controller.gobj();
  event.modifiers = modifiers_from_gdk(gtk_event_controller_get_current_event_state(gtk_controller));
  // GTK counts event time in milliseconds: 2500 becomes 2.5 seconds.
  event.time = gtk_event_controller_get_current_event_time(gtk_controller) / 1000.0;
  return event;
}

// Starts a press of the primary or secondary button. Any other button only moves pointer_ and
// press_point_; pressed_ stays none, so its release sends nothing.
void WidgetInput::pressed(int count, double x, double y) {
  if (pressed_ != MouseButton::none) return;  // a second button during a press
  unsigned button = click_->get_current_button();
  pointer_ = press_point_ = {x, y};
  if (button == GDK_BUTTON_PRIMARY) {
    click_->set_state(Gtk::EventSequenceState::CLAIMED);
    delegate_.take_focus();
    pressed_ = MouseButton::primary;
    auto event = event_from(*click_, InputKind::left_mouse_down, press_point_);
    event.button = pressed_;
    event.click_count = count;
    delegate_.deliver(event);
  } else if (button == GDK_BUTTON_SECONDARY) {
    click_->set_state(Gtk::EventSequenceState::CLAIMED);
    auto request = event_from(*click_, InputKind::menu, press_point_);
    request.button = MouseButton::secondary;
    request.click_count = count;
    // With a menu shown, pressed_ stays none, and drag_ended() sends no right mouse up that would
    // lack its mouse down.
    if (delegate_.offer_context_menu(request)) return;
    pressed_ = MouseButton::secondary;
    auto event = request;
    event.kind = InputKind::right_mouse_down;
    delegate_.deliver(event);
  }
}

// The drag gesture gives offsets from where the press began, not positions: a press at (10, 20)
// with an offset of (5, -3) is at (15, 17). A secondary drag updates pointer_ but sends no event.
void WidgetInput::drag_updated(double dx, double dy) {
  pointer_ = {press_point_.x + dx, press_point_.y + dy};
  if (pressed_ != MouseButton::primary) return;
  auto event = event_from(*drag_, InputKind::left_mouse_dragged, pointer_);
  event.button = pressed_;
  delegate_.deliver(event);
}

void WidgetInput::drag_ended(double dx, double dy) {
  pointer_ = {press_point_.x + dx, press_point_.y + dy};
  MouseButton button = pressed_;
  // Cleared before the delivery, so that whatever the delegate sets off finds no press still open.
  pressed_ = MouseButton::none;
  if (button == MouseButton::none) return;
  auto kind = button == MouseButton::primary ? InputKind::left_mouse_up : InputKind::right_mouse_up;
  auto event = event_from(*drag_, kind, pointer_);
  event.button = button;
  delegate_.deliver(event);
}

// A modifier key gives flags_changed both going down and coming up; `down` decides the kind for
// other keys only. The event is placed at the pointer's last position, and the signal's own state
// replaces the modifiers that event_from() read.
bool WidgetInput::key(unsigned key_value, unsigned state, bool down) {
  InputKind kind = is_modifier_key(key_value) ? InputKind::flags_changed
                   : down                     ? InputKind::key_down
                                              : InputKind::key_up;
  auto event = event_from(*key_, kind, pointer_);
  event.modifiers = modifiers_from_gdk(static_cast<GdkModifierType>(state));
  event.key_value = key_value;
  event.characters = characters_for_key(key_value);
  return delegate_.deliver(event);
}

}  // namespace nova::layer
