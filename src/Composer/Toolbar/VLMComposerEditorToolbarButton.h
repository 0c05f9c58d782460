// A button of the formatting toolbar: its command's picture, grey while off and black while on
// (light grey and grey in the dark appearance). Formatting buttons are switches that the page's
// selection report turns on or off; the insert buttons (link, image, attachment) show the "on"
// picture only while pressed.
#pragma once

#include "Composer/Toolbar/VLMComposerEditorToolbarButtonProtocol.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>

#include <string>

class VLMComposerEditorToolbarButton : public Gtk::Button, public VLMComposerEditorToolbarButtonProtocol {
 public:
  VLMComposerEditorToolbarButton();

  // The resource name of a command's picture ("x_bold" for bold and every command without one).
  static std::string image_name(editor_command command);

  void set_command(editor_command command) override;
  // An integer turns the button on when positive and off otherwise; anything else is ignored.
  void update_value(const nlohmann::json& value) override;
  void set_enabled(bool flag) override;
  void apply_dark_mode(bool flag) override;
  Gtk::Widget& widget() override { return *this; }

  bool is_on() const { return on_; }
  // False for the momentary insert buttons.
  bool is_switch() const { return switch_; }
  // The picture shown now and the two it chooses from.
  Glib::RefPtr<const Gdk::Paintable> shown_image() const { return picture_.get_paintable(); }
  Glib::RefPtr<Gdk::Texture> image;
  Glib::RefPtr<Gdk::Texture> alternate_image;

  // The button was pressed: a switch toggles; the toolbar hears of it.
  void act_btn_toolbar();

 private:
  void set_on(bool on);
  void show_state();

  Gtk::Image picture_;
  bool on_ = false;
  bool pressed_ = false;
  bool switch_ = true;
  bool dark_ = false;
};
