/*
 * Counts primary presses by their event times and queues `on_double` when two fall close enough
 * together. The event controller and the returned function are copies of one counter.
 */
#include "Toolkit/Helpers/VLMDoublePress.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <gdk/gdk.h>
#include <gdkmm/event.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/settings.h>

#include <cstdint>
#include <optional>

VLMPressCount vlm_on_double_press(Gtk::Widget& widget, std::weak_ptr<void> owner, std::function<void()> on_double) {
  // Shared by all copies of the counter, so a press passed in by hand can pair with one the widget
  // saw.
  auto last_press = std::make_shared<std::optional<guint32>>();
  VLMPressCount count = [owner = std::move(owner), on_double = std::move(on_double), last_press](const Gdk::Event& event) {
    if (event.get_event_type() != Gdk::Event::Type::BUTTON_PRESS || event.get_button() != GDK_BUTTON_PRIMARY) return;
    auto settings = Gtk::Settings::get_default();
    const guint32 interval = settings ? static_cast<guint32>(settings->property_gtk_double_click_time()) : 400;
    const guint32 time = event.get_time();
    // Unsigned subtraction stays right when the millisecond clock wraps past its 32 bits.
    const bool second = last_press->has_value() && time - **last_press <= interval;
    *last_press = second ? std::nullopt : std::optional<guint32>(time);
    if (second) {
      nova::DispatchQueue::main()->async([owner, on_double] {
        if (owner.lock()) on_double();
      });
    }
  };
  auto presses = Gtk::EventControllerLegacy::create();
  presses->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  presses->signal_event().connect(
      [count](const Glib::RefPtr<const Gdk::Event>& event) {
        if (event) count(*event);
        // False lets the press travel on to the rows.
        return false;
      },
      false);
  widget.add_controller(presses);
  return count;
}
