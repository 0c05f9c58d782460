#include "Composer/Send/VLMWaitingViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

namespace {

// The bar moves as an indeterminate one: a pulse every tenth of a second while it is shown.
gboolean waiting_pulse(gpointer bar) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
  return G_SOURCE_CONTINUE;
}

}  // namespace

VLMWaitingViewController::VLMWaitingViewController() = default;

VLMWaitingViewController::~VLMWaitingViewController() {
  if (pulse_source_) g_source_remove(pulse_source_);
}

void VLMWaitingViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.set_size_request(400, 100);

  progress_ = Gtk::make_managed<Gtk::ProgressBar>();
  root.add_subview(*progress_);
  pin_left(*progress_, 30);
  pin_right(*progress_, 30);
  pin_top(*progress_, 20);
  pin_height(*progress_, 30);
  progress_->pulse();
  // The bar lives as long as the view, which this controller owns; the source ends with it.
  pulse_source_ = g_timeout_add(100, &waiting_pulse, progress_->gobj());

  label_ = make_label();
  label_->set_justify(Gtk::Justification::CENTER);
  label_->set_xalign(0.5);
  label_->set_text(text ? *text : vlm_localized("Waiting..."));
  root.add_subview(*label_);
  pin_left(*label_, 0);
  pin_right(*label_, 0);
  pin_top(*label_, 50);
  pin_height(*label_, 30);
}
