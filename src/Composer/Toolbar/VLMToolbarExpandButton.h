// The toggle at the toolbar's left that switches between the short row of insert controls and
// the long row of formatting controls. Its pictures are "f_toggle_format" and, while on,
// "f_toggle_format_pressed"; in the dark appearance they are filled light grey and white.
#pragma once

#include <gtkmm/image.h>
#include <gtkmm/togglebutton.h>

class VLMToolbarExpandButton : public Gtk::ToggleButton {
 public:
  VLMToolbarExpandButton();
  void apply_dark_mode(bool flag);
  Glib::RefPtr<const Gdk::Paintable> shown_image() const { return picture_.get_paintable(); }

 private:
  void show_state();

  Gtk::Image picture_;
  Glib::RefPtr<Gdk::Paintable> image_;
  Glib::RefPtr<Gdk::Paintable> alternate_image_;
};
