// The toolbar of the preferences window, the window's title bar: a row of linked toggle buttons,
// one per offered item (General, Accounts, Signature, Organize, Advanced), each with its image
// and label, and the window's close button. A click on an item, the shown one included, puts a
// new pane of that item into the window, as long as the window is there. Main thread only.
#pragma once

#include "Platform/UI/WeakWindow.h"

#include <gtkmm/headerbar.h>

#include <string>
#include <vector>

namespace Gtk {
class ToggleButton;
}

class VLMPreferenceToolBar : public Gtk::HeaderBar {
 public:
  // A toolbar (managed by the window) that becomes the window's title bar, "general" selected.
  static VLMPreferenceToolBar* make(Gtk::Window& window);

  static constexpr const char* identifier = "preference_toolbar";
  // The identifiers offered, in order.
  std::vector<std::string> identifiers;
  nova::ui::WeakWindow window;

  // The button of an offered identifier, or null.
  Gtk::ToggleButton* item(const std::string& identifier) const;
  // The identifier of the selected button (empty when none is).
  std::string selected_identifier() const;
  // Shows a new pane of the identifier's item in the window and selects its button; an unknown
  // identifier, or a window that is gone, changes nothing.
  void change_panel(const std::string& identifier);

  VLMPreferenceToolBar();

 private:
  Gtk::ToggleButton* make_item(const std::string& identifier);

  std::vector<Gtk::ToggleButton*> buttons_;
};
