#include "Toolkit/Helpers/VLMSuggestionPopover.h"

#include <gdkmm/event.h>
#include <gdkmm/surface.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popover.h>
#include <gtkmm/window.h>

struct VLMSuggestionPopover::Parts {
  Gtk::Widget& field;
  Gtk::Popover popover;
  Gtk::Window* window = nullptr;
  Glib::RefPtr<Gtk::GestureClick> presses;
  Glib::RefPtr<Gtk::EventControllerLegacy> strays;
  sigc::connection active;
  sigc::connection realized;
  bool open = false;

  explicit Parts(Gtk::Widget& anchor) : field(anchor) {}
};

VLMSuggestionPopover::VLMSuggestionPopover(Gtk::Widget& field) : parts_(std::make_unique<Parts>(field)) {
  Gtk::Popover& popover = parts_->popover;
  popover.set_autohide(false);
  popover.set_has_arrow(false);
  popover.set_can_focus(false);
  popover.set_focusable(false);
  popover.set_position(Gtk::PositionType::BOTTOM);
  popover.set_halign(Gtk::Align::START);
  popover.set_parent(field);
}

VLMSuggestionPopover::~VLMSuggestionPopover() {
  parts_->active.disconnect();
  if (parts_->window && parts_->presses) parts_->window->remove_controller(parts_->presses);
  if (parts_->window && parts_->strays) parts_->window->remove_controller(parts_->strays);
  parts_->popover.unparent();
}

void VLMSuggestionPopover::set_content(Gtk::Widget& content) {
  content.set_can_focus(false);
  parts_->popover.set_child(content);
}

Gtk::Widget& VLMSuggestionPopover::widget() { return parts_->popover; }

bool VLMSuggestionPopover::is_shown() const { return parts_->open; }

void VLMSuggestionPopover::show(int height) {
  Parts& p = *parts_;
  if (!p.window) {
    // The watchers of the field's window, once: a press outside the field, the window going
    // inactive.
    p.window = dynamic_cast<Gtk::Window*>(p.field.get_root());
    if (p.window) {
      p.presses = Gtk::GestureClick::create();
      p.presses->set_button(0);
      p.presses->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
      p.presses->signal_pressed().connect([this, gesture = p.presses.get()](int, double x, double y) {
        Parts& q = *parts_;
        if (!q.open) return;
        // A press on the popover (its own surface) is the popover's, also when it reaches the
        // window (below).
        auto event = gesture->get_current_event();
        if (event && event->get_surface() != q.window->get_surface()) return;
        Gtk::Widget* hit = q.window->pick(x, y);
        if (hit && (hit == &q.field || hit->is_ancestor(q.field))) return;
        close();
      });
      p.window->add_controller(p.presses);
      // A press or release on the popover's surface that reaches the window's own widgets went
      // to a stale pointer target (presses GTK hands to the popover's content stop at the
      // popover): it is the popover's, and nothing under the popover sees it.
      p.strays = Gtk::EventControllerLegacy::create();
      p.strays->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
      p.strays->signal_event().connect(
          [this](const Glib::RefPtr<const Gdk::Event>& event) {
            Parts& q = *parts_;
            if (!event) return false;
            const auto type = event->get_event_type();
            if (type != Gdk::Event::Type::BUTTON_PRESS && type != Gdk::Event::Type::BUTTON_RELEASE) return false;
            const auto surface = q.popover.get_surface();
            if (!surface || event->get_surface() != surface) return false;
            if (type == Gdk::Event::Type::BUTTON_PRESS && on_stray_press) on_stray_press(*event);
            return true;
          },
          false);
      p.window->add_controller(p.strays);
      p.active = p.window->property_is_active().signal_changed().connect([this] {
        if (parts_->window && !parts_->window->is_active()) close();
      });
    }
  }
  p.open = true;
  if (height <= 0) {
    p.popover.popdown();
    return;
  }
  const int width = p.field.get_width();
  if (Gtk::Widget* content = p.popover.get_child()) content->set_size_request(width, height);
  p.popover.set_pointing_to(Gdk::Rectangle(0, 0, width, p.field.get_height()));
  p.popover.popup();
}

void VLMSuggestionPopover::close() {
  Parts& p = *parts_;
  if (!p.open) return;
  p.open = false;
  p.popover.popdown();
  if (on_closed) on_closed();
}
