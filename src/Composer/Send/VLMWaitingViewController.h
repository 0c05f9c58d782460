// A small informational sheet: a moving progress bar above one centred line of text ("Waiting..."
// unless `text` is set), always 400 × 100 points. It has no states: its users show and dismiss
// it. Main thread only.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

#include <optional>
#include <string>

namespace Gtk {
class Label;
class ProgressBar;
}  // namespace Gtk

class VLMWaitingViewController : public VLMViewController {
 public:
  VLMWaitingViewController();
  ~VLMWaitingViewController() override;

  // Shown instead of "Waiting..."; set before the view loads.
  std::optional<std::string> text;

  // Always 400 × 100, whatever was set.
  std::optional<VLMSize> preferred_content_size() const override { return VLMSize{400, 100}; }

  void setup_view() override;

  // The bar and the label, present once the view has loaded.
  Gtk::ProgressBar* progress_bar() const { return progress_; }
  Gtk::Label* label() const { return label_; }

 private:
  Gtk::ProgressBar* progress_ = nullptr;
  Gtk::Label* label_ = nullptr;
  unsigned pulse_source_ = 0;
};
