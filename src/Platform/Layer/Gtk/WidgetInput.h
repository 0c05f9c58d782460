// The input controllers of a layer host widget, turning GTK's input into InputEvents: a click
// gesture (presses of the primary and secondary buttons, with their click count) grouped with a
// drag gesture (moves while pressed and the release, however far the pointer went), a motion
// controller (enter, leave, moves), a scroll controller (both axes, not kinetic; touchpad
// scrolls get gesture phases, ScrollPhases.h) and a key controller. A secondary press first offers a context menu; only when none is shown does it go
// on as a right mouse down. Main thread only.
#pragma once

#include "Platform/Layer/Gtk/ScrollPhases.h"
#include "Platform/Layer/InputEvent.h"

#include <glibmm/refptr.h>
#include <sigc++/connection.h>

#include <memory>
#include <vector>

namespace Gtk {
class EventController;
class EventControllerKey;
class EventControllerMotion;
class EventControllerScroll;
class GestureClick;
class GestureDrag;
class Widget;
}  // namespace Gtk

namespace nova::layer {

class WidgetInput {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Hands an event on; true when it ends there (false lets GTK pass a key on).
    virtual bool deliver(InputEvent& event) = 0;
    // A secondary press asks for a context menu (kind menu); true when one is shown.
    virtual bool offer_context_menu(InputEvent& event) = 0;
    // A primary press: the widget takes the keyboard focus if it may.
    virtual void take_focus() = 0;
  };

  WidgetInput(Gtk::Widget& widget, Delegate& delegate);
  ~WidgetInput();
  WidgetInput(const WidgetInput&) = delete;
  WidgetInput& operator=(const WidgetInput&) = delete;

 private:
  InputEvent event_from(Gtk::EventController& controller, InputKind kind, Point point) const;
  void pressed(int count, double x, double y);
  void drag_updated(double dx, double dy);
  void drag_ended(double dx, double dy);
  bool key(unsigned key_value, unsigned state, bool down);

  Delegate& delegate_;
  std::unique_ptr<ScrollPhases> phases_;
  Glib::RefPtr<Gtk::GestureClick> click_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::EventControllerMotion> motion_;
  Glib::RefPtr<Gtk::EventControllerScroll> scroll_;
  Glib::RefPtr<Gtk::EventControllerKey> key_;
  std::vector<sigc::connection> connections_;
  // The button of the press going on, and where it began.
  MouseButton pressed_ = MouseButton::none;
  Point press_point_;
  // Where the pointer was last seen over the widget.
  Point pointer_;
};

}  // namespace nova::layer
