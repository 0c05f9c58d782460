// The text colour of the formatting toolbar: a small rounded swatch of the selection's colour
// that, while enabled, opens a popover of Black, Gray and Red (each with its colour's swatch
// picture). A choice goes to the toolbar as CSS text; the swatch itself changes only with the
// page's next selection report, and shows black when the report has no readable colour.
#pragma once

#include "Composer/Toolbar/VLMComposerEditorToolbarButtonProtocol.h"
#include "Core/Utilities/Color.h"

#include <gtkmm/popover.h>
#include <gtkmm/widget.h>

#include <memory>
#include <string>
#include <vector>

class VLMToolbarColorWell : public Gtk::Widget, public VLMComposerEditorToolbarButtonProtocol {
 public:
  struct VLMToolbarColor {
    std::string name;
    nova::Color color;
  };

  VLMToolbarColorWell();
  ~VLMToolbarColorWell() override;

  VLMToolbarColor toolbar_color{"Black", nova::Color::grey(0)};
  bool isEnabled = true;
  // Black, Gray (light grey) and Red.
  static const std::vector<VLMToolbarColor>& toolbar_colors();
  // Made on first use.
  Gtk::Popover& toolbar_colors_menu();
  // Shows the colours below the swatch (only while enabled).
  void pop_up_menu();

  // A text "rgba(…)", "rgb(…)" or "r,g,b[,a]" becomes the swatch's colour; anything else black.
  void update_value(const nlohmann::json& value) override;
  // The command, and its title as the well's tooltip and name.
  void set_command(editor_command command) override;
  void set_enabled(bool flag) override;
  void apply_dark_mode(bool) override {}
  Gtk::Widget& widget() override { return *this; }

  // The colour at `index` of toolbar_colors was chosen.
  void act_toolbar_color(std::size_t index);
  // The colour painted now (toolbar_color, at half opacity while disabled).
  nova::Color painted_color() const;

 protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;

 private:
  std::unique_ptr<Gtk::Popover> menu_;
};
