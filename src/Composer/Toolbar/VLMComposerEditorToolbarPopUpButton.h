// The font and size choosers of the formatting toolbar: a drop-down of the desktop's font
// families (sorted by plain text comparison) for fontName, of the sizes 9–18, 24, 36, 48, 64,
// 72 and 96 for fontSize. The user's choice goes to the toolbar; the page's selection report
// selects the matching entry and leaves the choice alone when none matches.
#pragma once

#include "Composer/Toolbar/VLMComposerEditorToolbarButtonProtocol.h"

#include <gtkmm/dropdown.h>
#include <gtkmm/stringlist.h>

#include <string>
#include <vector>

class VLMComposerEditorToolbarPopUpButton : public Gtk::DropDown, public VLMComposerEditorToolbarButtonProtocol {
 public:
  VLMComposerEditorToolbarPopUpButton();

  // The sizes offered, in points.
  static const std::vector<int>& font_sizes();
  // The desktop's font families, sorted.
  static std::vector<std::string> font_families();

  // Builds the entries of the command (fontName or fontSize).
  void set_command(editor_command command) override;
  void update_value(const nlohmann::json& value) override;
  void set_enabled(bool flag) override { set_sensitive(flag); }
  void apply_dark_mode(bool) override {}
  Gtk::Widget& widget() override { return *this; }

  // The entries' values: family names (text) or sizes (integers), in order.
  const std::vector<nlohmann::json>& item_values() const { return values_; }
  // The value of the selected entry; null when none is selected.
  nlohmann::json selected_value() const;
  // The user chose the entry at `index`: the toolbar hears its value.
  void act_popup(unsigned index);

 private:
  void select_quietly(unsigned index);

  Glib::RefPtr<Gtk::StringList> titles_;
  std::vector<nlohmann::json> values_;
  bool selecting_ = false;
};
