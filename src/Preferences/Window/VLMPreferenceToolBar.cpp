/*
 * Builds the row of grouped toggle buttons in the window's title bar and switches the window's
 * content when one is clicked. The factory fills the button list, and a click passes the button's
 * identifier to change_panel, which finds the window's controller, hands it a new pane and marks
 * the button active. Each button carries its identifier as its widget name, so lookup and
 * selection need nothing beyond the button list.
 */
#include "Preferences/Window/VLMPreferenceToolBar.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/UI/Resources.h"
#include "Preferences/Window/VLMPreferenceItems.h"
#include "Preferences/Window/VLMPreferenceWindowController.h"

#include <gdkmm/texture.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

VLMPreferenceToolBar::VLMPreferenceToolBar() { set_name(identifier); }

VLMPreferenceToolBar* VLMPreferenceToolBar::make(Gtk::Window& window) {
  auto* toolbar = Gtk::make_managed<VLMPreferenceToolBar>();
  toolbar->identifiers = vlm_offered_preference_items();
  toolbar->window = nova::ui::WeakWindow(&window);
  toolbar->set_decoration_layout(":close");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
  row->add_css_class("linked");
  for (const auto& id : toolbar->identifiers) {
    Gtk::ToggleButton* button = toolbar->make_item(id);
    // Later buttons join the first one's group, so activating one releases the others.
    if (!toolbar->buttons_.empty()) button->set_group(*toolbar->buttons_.front());
    toolbar->buttons_.push_back(button);
    row->append(*button);
  }
  toolbar->set_title_widget(*row);
  window.set_titlebar(*toolbar);
  // Setting the button active from code emits toggled, not clicked, so no pane is made here; the
  // window controller shows the first one itself.
  if (Gtk::ToggleButton* general = toolbar->item(vlm_pref_item::general)) general->set_active(true);
  return toolbar;
}

Gtk::ToggleButton* VLMPreferenceToolBar::make_item(const std::string& id) {
  auto* button = Gtk::make_managed<Gtk::ToggleButton>();
  button->set_name(id);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
  const VLMPreferenceItem* known = vlm_preference_item(id);
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_pixel_size(24);
  // An identifier without a known item still gets a button, with no picture and an empty label;
  // change_panel ignores clicks on it.
  if (known) {
    if (auto texture = nova::ui::image_named(known->image)) image->set(texture);
  }
  content->append(*image);
  auto* label = Gtk::make_managed<Gtk::Label>(known ? vlm_localized(known->label) : std::string());
  content->append(*label);
  button->set_child(*content);
  button->set_tooltip_text(label->get_text());
  button->signal_clicked().connect([this, id] { change_panel(id); });
  return button;
}

Gtk::ToggleButton* VLMPreferenceToolBar::item(const std::string& id) const {
  for (Gtk::ToggleButton* button : buttons_) {
    if (std::string(button->get_name()) == id) return button;
  }
  return nullptr;
}

std::string VLMPreferenceToolBar::selected_identifier() const {
  for (Gtk::ToggleButton* button : buttons_) {
    if (button->get_active()) return button->get_name();
  }
  return {};
}

void VLMPreferenceToolBar::change_panel(const std::string& id) {
  const VLMPreferenceItem* known = vlm_preference_item(id);
  Gtk::Window* shown = window.get();
  if (!known || !shown) return;
  auto controller = std::dynamic_pointer_cast<VLMPreferenceWindowController>(
      VLMGenericWindowController::controller_of(shown));
  if (!controller) return;
  controller->show_pane(known->make_pane());
  // This does not emit clicked, so it cannot lead back into change_panel. It moves the selection
  // when the call came from code.
  if (Gtk::ToggleButton* button = item(id)) button->set_active(true);
}
