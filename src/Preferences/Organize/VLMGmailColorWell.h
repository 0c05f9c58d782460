// The swatch of a user label's colour in the Organize table: a 16-point round patch of the
// label's palette colour (none: no fill) with a thin border; a click pops up the palette's
// colour menu and the chosen colour goes to the well's listener. Main thread only.
#pragma once

#include "Accounts/Palette/VLMGmailPalette.h"

#include <gtkmm/widget.h>

#include <functional>
#include <memory>

namespace Gtk {
class PopoverMenu;
}

class VLMGmailColorWell : public Gtk::Widget {
 public:
  VLMGmailColorWell();
  ~VLMGmailColorWell() override;

  // Told of the colour the user chose.
  std::function<void(const VLMGmailPalette::Entry&)> gmail_color_well_delegatex;
  // The colour shown; setting it repaints the well.
  const VLMGmailPalette::Entry& gmail_color() const { return gmail_color_; }
  void set_gmail_color(VLMGmailPalette::Entry color);

  // The click: the colour menu pops up below the well.
  void mouse_down();
  // A menu item was chosen (its parameter as the palette's menu gives it).
  void color_chosen(const Glib::VariantBase& parameter);
  // The menu while it is shown (tests).
  Gtk::PopoverMenu* menu() const { return menu_.get(); }

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

 private:
  VLMGmailPalette::Entry gmail_color_;
  bool color_set_ = false;
  std::unique_ptr<Gtk::PopoverMenu> menu_;
};
