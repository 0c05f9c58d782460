// A list of suggestions hanging under a text field while the user types into it: a popover
// parented to the field, as wide as the field, that never takes the keyboard focus and never
// hides itself (typing stays in the field). It closes on close(), on a press anywhere in the
// field's window outside the field (presses inside the popover go to its content), and when
// that window stops being the active one; on_closed is told each time it closes.
//
// GTK keeps one pointer target for a window and its popovers, and re-picks it in the window
// alone when it makes up a motion after a layout: with the pointer resting on the popover, the
// next press on the popover is then handed to the window's widget underneath (a click on the
// list would focus the message body). Such presses and releases are kept from the window's
// widgets; each press is told to on_stray_press, for the content to count as its own.
//
// Main thread only. The popover lives as long as this object.
#pragma once

#include <functional>
#include <memory>

namespace Gdk {
class Event;
}
namespace Gtk {
class Widget;
}

class VLMSuggestionPopover {
 public:
  explicit VLMSuggestionPopover(Gtk::Widget& field);
  ~VLMSuggestionPopover();
  VLMSuggestionPopover(const VLMSuggestionPopover&) = delete;
  VLMSuggestionPopover& operator=(const VLMSuggestionPopover&) = delete;

  // What the popover shows (owned by the popover from now on).
  void set_content(Gtk::Widget& content);
  // Shows it under the field (or resizes it when shown) with the content `height` high and the
  // field's width; the top edge stays under the field. A height of 0 hides it without closing.
  void show(int height);
  void close();
  bool is_shown() const;
  // The popover itself (for its content's size and for pictures).
  Gtk::Widget& widget();

  std::function<void()> on_closed;
  // A press made on the popover that GTK handed to the window under it (see above).
  std::function<void(const Gdk::Event&)> on_stray_press;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};
