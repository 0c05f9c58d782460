/*
 * Keeps a wrapping text view to a single paragraph and reports the user's edits. Return is stopped
 * before the view sees it, and breaks that arrive another way are replaced in the buffer's change
 * handler. A flag marks changes made by set_text, so they are not reported as typing.
 */
#include "Composer/Recipients/VLMSubjectField.h"

#include "Composer/Recipients/VLMRecipientStyle.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gtkmm/eventcontrollerkey.h>

VLMSubjectField::VLMSubjectField() {
  vlm_install_recipient_style();
  add_css_class("recipient-subject");
  ovl_accessibility::name_control(*this, vlm_localized("Subject"));
  set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
  set_accepts_tab(false);
  set_editable(true);
  set_top_margin(0);
  set_bottom_margin(0);
  set_left_margin(0);
  set_right_margin(0);
  auto keys = Gtk::EventControllerKey::create();
  // In the capture phase this handler runs ahead of the text view's own key handling, which would
  // insert a line break.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [](guint key, guint, Gdk::ModifierType) { return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter; }, false);
  add_controller(keys);
  get_buffer()->signal_changed().connect([this] {
    if (setting_) return;
    const std::string now = text();
    if (now.find_first_of("\r\n") != std::string::npos) {
      std::string flat = now;
      for (char& c : flat) {
        if (c == '\r' || c == '\n') c = ' ';
      }
      // The nested change signal is ignored because of the flag, so on_changed below runs once,
      // with the flat text in place. Each break character becomes one blank: "a\r\nb" turns into
      // "a", two blanks and "b".
      set_text(flat);
    }
    if (on_changed) on_changed();
  });
}

std::string VLMSubjectField::text() const {
  auto buffer = const_cast<VLMSubjectField*>(this)->get_buffer();
  return buffer->get_text(false);
}

void VLMSubjectField::set_text(const std::string& text) {
  setting_ = true;
  get_buffer()->set_text(text);
  setting_ = false;
}
