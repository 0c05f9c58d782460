/*
 * Attaches a small state record to a watched window and lets three event controllers keep it
 * current. Motion updates the pointer, and presses and keys copy it into the last event, which
 * current hands out. Call watch first: for other windows note_key_press does nothing and current
 * returns none.
 */
#include "App/Interface/VLMWindowEvents.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>

namespace {

constexpr const char* kDataKey = "nova-window-events";

struct WindowEventState {
  // Follows the mouse, whereas last is a snapshot: a key pressed at (40, 60) keeps that place when
  // the pointer moves on.
  std::optional<VLMInterfacePoint> pointer;
  std::optional<VLMWindowEvent> last;
};

WindowEventState* state_of(Gtk::Window& window) {
  return static_cast<WindowEventState*>(g_object_get_data(G_OBJECT(window.gobj()), kDataKey));
}

}  // namespace

void VLMWindowEvents::watch(Gtk::Window& window) {
  if (state_of(window)) return;
  auto* state = new WindowEventState();
  // The window owns the state and GLib deletes it with the window. Setting this key again would
  // free the state the handlers still point to, hence the early return above.
  g_object_set_data_full(G_OBJECT(window.gobj()), kDataKey, state,
                         [](gpointer data) { delete static_cast<WindowEventState*>(data); });

  auto motion = Gtk::EventControllerMotion::create();
  motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  motion->signal_enter().connect([state](double x, double y) { state->pointer = VLMInterfacePoint{x, y}; });
  motion->signal_motion().connect([state](double x, double y) { state->pointer = VLMInterfacePoint{x, y}; });
  motion->signal_leave().connect([state] { state->pointer.reset(); });
  window.add_controller(motion);

  auto click = Gtk::GestureClick::create();
  // Zero means any button, so right clicks count too.
  click->set_button(0);
  click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  click->signal_pressed().connect([state](int, double x, double y) {
    state->pointer = VLMInterfacePoint{x, y};
    state->last = VLMWindowEvent{state->pointer};
  });
  window.add_controller(click);

  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [state](guint, guint, Gdk::ModifierType) {
        state->last = VLMWindowEvent{state->pointer};
        // False lets the key travel on to the focused widget.
        return false;
      },
      false);
  window.add_controller(keys);
}

void VLMWindowEvents::note_key_press(Gtk::Window& window) {
  if (WindowEventState* state = state_of(window)) state->last = VLMWindowEvent{state->pointer};
}

std::optional<VLMWindowEvent> VLMWindowEvents::current(Gtk::Window& window) {
  const WindowEventState* state = state_of(window);
  if (!state) return std::nullopt;
  return state->last;
}
