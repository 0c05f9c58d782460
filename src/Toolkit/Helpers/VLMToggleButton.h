// A plain button that shows one of three pictures for its state: mixed_image for mixed (−1),
// off_image for off (0) and on_image for on (1). Any other state keeps the picture it shows.
#pragma once

#include <gdkmm/paintable.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>

class VLMToggleButton : public Gtk::Button {
 public:
  static constexpr int mixed_state = -1;
  static constexpr int off_state = 0;
  static constexpr int on_state = 1;

  VLMToggleButton();

  Glib::RefPtr<Gdk::Paintable> on_image;
  Glib::RefPtr<Gdk::Paintable> off_image;
  Glib::RefPtr<Gdk::Paintable> mixed_image;

  int state() const { return state_; }
  // Stores the state, then shows its picture.
  void set_state(int state);
  // The picture shown now, or null.
  Glib::RefPtr<const Gdk::Paintable> shown_image() const { return picture_.get_paintable(); }

 private:
  int state_ = off_state;
  Gtk::Image picture_;
};
