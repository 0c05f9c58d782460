/*
 * Builds a small fixed window and fills its view with one label spanning the full width at the
 * top.
 */
#include "Composer/Send/VLMComposerFetchAttachmentsViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

std::unique_ptr<Gtk::Window> VLMComposerFetchAttachmentsViewController::make_generated_window() {
  auto window = std::make_unique<Gtk::Window>();
  window->set_deletable(false);
  window->set_resizable(false);
  // The size request sets the minimum, and turning off resizing keeps the user from growing it.
  window->set_default_size(width, height);
  window->set_size_request(width, height);
  return window;
}

void VLMComposerFetchAttachmentsViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.set_size_request(width, height);
  label_ = make_label();
  // Justification centres lines against each other; xalign centres the text within the label's
  // width.
  label_->set_justify(Gtk::Justification::CENTER);
  label_->set_xalign(0.5);
  label_->set_text(vlm_localized("Downloading Attachments..."));
  root.add_subview(*label_);
  pin_left(*label_, 0);
  pin_top(*label_, 0);
  pin_right(*label_, 0);
  pin_height(*label_, 30);
}
