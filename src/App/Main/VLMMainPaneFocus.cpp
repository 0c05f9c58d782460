/*
 * Moves the keyboard focus between a window's panes. A key controller picks out the two key
 * combinations, asks for the pane list afresh at each press and passes it to focus_next_pane,
 * which finds the pane holding the focus and offers it to the others in turn.
 */
#include "App/Main/VLMMainPaneFocus.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

namespace nova::app {

void install_pane_keys(Gtk::Window& window, std::function<std::vector<Gtk::Widget*>()> panes) {
  auto keys = Gtk::EventControllerKey::create();
  // Before any widget sees the key, so a page or a text field cannot keep it.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [&window, panes = std::move(panes)](guint keyval, guint, Gdk::ModifierType state) {
        if (keyval != GDK_KEY_F6) return false;
        // The state also carries lock keys and pointer buttons. Masking them out lets F6 work with
        // Caps Lock on, while Ctrl+F6 is passed on.
        const Gdk::ModifierType held = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                                Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
        if (held != Gdk::ModifierType::SHIFT_MASK && held != Gdk::ModifierType{}) return false;
        // The result is ignored: the key is consumed even when no pane takes the focus.
        focus_next_pane(window, panes(), held == Gdk::ModifierType{});
        return true;
      },
      false);
  window.add_controller(keys);
}

bool focus_next_pane(Gtk::Window& window, const std::vector<Gtk::Widget*>& all, bool forward) {
  std::vector<Gtk::Widget*> panes;
  for (Gtk::Widget* pane : all) {
    if (pane) panes.push_back(pane);
  }
  const int count = static_cast<int>(panes.size());
  if (count == 0) return false;
  int current = -1;
  if (Gtk::Widget* focus = window.get_focus()) {
    for (int i = 0; i < count; ++i) {
      if (focus == panes[i] || focus->is_ancestor(*panes[i])) current = i;
    }
  }
  // Without a focused pane the first step lands on the first (or, backwards, the last) pane.
  const int start = current >= 0 ? current : (forward ? -1 : count);
  for (int step = 1; step <= count; ++step) {
    // Adding count keeps the index in range, since % keeps the sign of a negative number. With 4
    // panes and current 0, one step back gives (-1 % 4 + 4) % 4 = 3.
    const int index = ((start + (forward ? step : -step)) % count + count) % count;
    // A full round is complete, so the focus stays where it was.
    if (index == current) break;
    if (panes[index]->child_focus(Gtk::DirectionType::TAB_FORWARD)) return true;
  }
  return false;
}

}  // namespace nova::app
