#include "List/Search/VLMSearchField.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/UI/DisplayCss.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gdkmm/display.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>

namespace {

constexpr const char* cancel_icon = "edit-clear-symbolic";

// The toolbar's box is 25 high: the field drops the theme's taller minimum.
void install_field_style() {
  nova::ui::install_display_css("entry.vlm-search-field { min-height: 0; padding-top: 0; padding-bottom: 0; }");
}

}  // namespace

VLMSearchField::VLMSearchField() {
  install_field_style();
  add_css_class("vlm-search-field");
  ovl_accessibility::name_control(*this, vlm_localized("Search"));
  update_cancel_icon();
  signal_changed().connect([this] { update_cancel_icon(); });
  signal_icon_release().connect([this](Gtk::Entry::IconPosition position) {
    if (position == Gtk::Entry::IconPosition::SECONDARY && on_cancel) on_cancel();
  });

  // The field may take the focus only while it has it, or from a primary press on it (which
  // reaches this capturing gesture before the text, which takes the focus on a press); a press of
  // another button does not bring the focus in.
  set_can_focus(false);
  auto presses = Gtk::GestureClick::create();
  presses->set_button(0);
  presses->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  presses->signal_pressed().connect([this, gesture = presses.get()](int, double, double) {
    if (has_focus_within()) return;
    if (gesture->get_current_button() == GDK_BUTTON_PRIMARY) {
      set_can_focus(true);
    } else {
      gesture->set_state(Gtk::EventSequenceState::CLAIMED);
    }
  });
  add_controller(presses);

  auto focus = Gtk::EventControllerFocus::create();
  // The focus coming back with its window being activated again is not news.
  focus->signal_enter().connect([this] {
    force_accept_first_responder = false;
    if (focused_) return;
    focused_ = true;
    if (auto delegate = search_field_delegatex.lock()) delegate->search_field_did_become_first_responder();
  });
  // Gone elsewhere in its window (not with the window turning inactive): Tab cannot bring it back.
  focus->signal_leave().connect([this] {
    if (has_focus_within()) return;
    focused_ = false;
    set_can_focus(false);
  });
  add_controller(focus);
}

VLMSearchField::~VLMSearchField() = default;

bool VLMSearchField::become_first_responder() {
  if (has_focus_within()) return true;
  if (!force_accept_first_responder || !get_root()) return false;
  set_can_focus(true);
  grab_focus();
  force_accept_first_responder = false;
  if (!has_focus_within()) set_can_focus(false);
  return has_focus_within();
}

bool VLMSearchField::has_focus_within() const {
  auto* window = dynamic_cast<const Gtk::Window*>(get_root());
  const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  return focus && (focus == this || focus->is_ancestor(const_cast<VLMSearchField&>(*this)));
}

void VLMSearchField::move_caret_to_end() { set_position(-1); }

void VLMSearchField::update_cancel_icon() {
  if (get_text().empty()) {
    unset_icon(Gtk::Entry::IconPosition::SECONDARY);
  } else if (get_icon_name(Gtk::Entry::IconPosition::SECONDARY) != cancel_icon) {
    set_icon_from_icon_name(cancel_icon, Gtk::Entry::IconPosition::SECONDARY);
    set_icon_activatable(true, Gtk::Entry::IconPosition::SECONDARY);
  }
}
