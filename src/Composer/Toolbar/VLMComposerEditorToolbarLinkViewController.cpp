/*
 * Builds the link sheet's widgets and brings its ways of answering down to two methods. Clicks,
 * the entry's activation and the keys all end in done_link or cancel_link, and answered_ lets only
 * the first of them act. OK passes the text on through a weak reference to the toolbar after the
 * sheet is dismissed.
 */
#include "Composer/Toolbar/VLMComposerEditorToolbarLinkViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

VLMComposerEditorToolbarLinkViewController::VLMComposerEditorToolbarLinkViewController() {
  set_preferred_content_size(VLMSize{400, 100});
}

void VLMComposerEditorToolbarLinkViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  link_label = Gtk::make_managed<Gtk::Label>(vlm_localized("Address:"));
  link_label->set_xalign(0);
  root.add_subview(*link_label);
  pin_top(*link_label, 20);
  pin_left(*link_label, 20);
  pin_height(*link_label, 20);

  link_field = Gtk::make_managed<Gtk::Entry>();
  link_field->set_placeholder_text("https://www.example.org");
  link_field->add_css_class("nova-link-field");
  // anchor_href is read only here, so it has to be set before the view is built.
  if (anchor_href && !anchor_href->empty()) link_field->set_text(*anchor_href);
  root.add_subview(*link_field);
  pin_top(*link_field, 20);
  place_right_of(*link_field, *link_label, 8);
  pin_right(*link_field, 20);
  pin_height(*link_field, 20);
  // The label names the field, for the eye and for screen readers alike.
  link_label->set_mnemonic_widget(*link_field);

  // The sheet's window is named for what it asks.
  root.signal_realize().connect([&root] {
    // The view has no window while it is being set up; by the time it is realized, get_root() can
    // find one.
    if (auto* sheet = dynamic_cast<Gtk::Window*>(root.get_root())) sheet->set_title(vlm_localized("Insert Link"));
  });

  ok_button = Gtk::make_managed<Gtk::Button>("OK");
  ok_button->add_css_class("suggested-action");
  root.add_subview(*ok_button);
  pin_right(*ok_button, 20);
  pin_bottom(*ok_button, 10);
  pin_width(*ok_button, 60);
  pin_height(*ok_button, 20);

  cancel_button = Gtk::make_managed<Gtk::Button>("Cancel");
  root.add_subview(*cancel_button);
  place_left_of(*cancel_button, *ok_button, 10);
  pin_bottom(*cancel_button, 10);
  pin_width(*cancel_button, 60);
  pin_height(*cancel_button, 20);

  // The handlers live in widgets that belong to this controller's view. A strong reference in them
  // would keep the controller alive through its own buttons.
  std::weak_ptr<VLMViewController> weak = shared_from_this();
  const auto self = [weak] {
    return std::static_pointer_cast<VLMComposerEditorToolbarLinkViewController>(weak.lock());
  };
  ok_button->signal_clicked().connect([self] { if (auto sheet = self()) sheet->done_link(); });
  cancel_button->signal_clicked().connect([self] { if (auto sheet = self()) sheet->cancel_link(); });
  link_field->signal_activate().connect([self] { if (auto sheet = self()) sheet->done_link(); });
  auto keys = Gtk::EventControllerKey::create();
  // Capturing at the root takes Escape and Return before the focused widget sees them, so Return
  // means OK wherever the focus is.
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [self](guint keyval, guint, Gdk::ModifierType) {
        auto sheet = self();
        if (!sheet) return false;
        if (keyval == GDK_KEY_Escape) {
          sheet->cancel_link();
          return true;
        }
        if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) {
          sheet->done_link();
          return true;
        }
        return false;
      },
      false);
  root.add_controller(keys);
}

void VLMComposerEditorToolbarLinkViewController::done_link() {
  // One key press or a double click may reach this twice; without the flag the link would be
  // inserted twice.
  if (answered_) return;
  answered_ = true;
  auto self = std::static_pointer_cast<VLMComposerEditorToolbarLinkViewController>(shared_from_this());
  // The text is copied before the dismissal, and the delayed task carries the copy, so it needs
  // neither the field nor the sheet.
  const std::string text = link_field ? std::string(link_field->get_text()) : std::string();
  VLMPresenterUtility::dismiss(self);
  // The page takes the link once the sheet has gone and the editor has its focus back.
  std::weak_ptr<VLMComposerEditorToolbarLinkViewControllerProtocol> toolbar = composer_toolbar_link_delegatex;
  // If the toolbar is gone when the delay ends, the link is dropped.
  nova::DispatchQueue::main()->after(link_delay, [toolbar, text] {
    if (auto alive = toolbar.lock()) alive->insert_link(text);
  });
}

void VLMComposerEditorToolbarLinkViewController::cancel_link() {
  // Sharing the flag with done_link means a cancel after OK cannot dismiss a second time, nor can
  // an OK follow a cancel.
  if (answered_) return;
  answered_ = true;
  VLMPresenterUtility::dismiss(shared_from_this());
}
