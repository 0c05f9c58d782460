// The small window shown while the attachments of a message being forwarded are downloaded,
// before its composer opens: one centred line, "Downloading Attachments...". Its window is
// 300 × 100, titled only: it cannot be closed, minimised or resized, its users take it away.
// Main thread only.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

namespace Gtk {
class Label;
}

class VLMComposerFetchAttachmentsViewController : public VLMViewController, public VLMWindowGeneratorProtocol {
 public:
  static constexpr int width = 300;
  static constexpr int height = 100;

  // Always 300 × 100, whatever was set.
  std::optional<VLMSize> preferred_content_size() const override { return VLMSize{width, height}; }
  // The fixed window: that size at least and at most, no close control.
  std::unique_ptr<Gtk::Window> make_generated_window() override;

  void setup_view() override;

  // Present once the view has loaded.
  Gtk::Label* label() const { return label_; }

 private:
  Gtk::Label* label_ = nullptr;
};
